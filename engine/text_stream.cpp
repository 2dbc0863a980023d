#include "engine/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/codepage.h"
#include "common/failure.h"
#include "engine/line_break.h"

namespace weftline {
namespace {

// Streams come and go once a file. Keeping two buffers aside spares each new stream the page
// faults of fresh memory, which cost the vertical join a tenth of its time.
std::vector<std::string>& SpareBuffers() {
  static thread_local std::vector<std::string> spares;
  return spares;
}

std::string TakeBuffer() {
  std::vector<std::string>& spares = SpareBuffers();
  if (spares.empty()) return {};
  std::string buffer = std::move(spares.back());
  spares.pop_back();
  return buffer;
}

void KeepBuffer(std::string&& buffer, std::size_t size) {
  std::vector<std::string>& spares = SpareBuffers();
  if (spares.size() < 2 && buffer.capacity() >= size && buffer.capacity() <= 2 * size)
    spares.push_back(std::move(buffer));
}

}  // namespace

TextStream TextStream::OpenTextFile(const std::string& path, IoMode mode, bool create,
                                    bool unicode) {
  TextStream stream;
  stream.unicode_ = unicode;
  if (mode == IoMode::kForReading) {
    stream.file_ = OpenInput(path);
    if (unicode) {
      const MappedVector<char> bytes = ReadToEnd(stream.file_.get());
      stream.buffer_ = DecodeMarkedUnicode({bytes.data(), bytes.size()});
      stream.end_ = stream.buffer_.size();
      stream.eof_ = true;
    } else {
      ::posix_fadvise(stream.file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
      stream.buffer_ = TakeBuffer();
      stream.buffer_.resize(kBufferSize);
    }
    return stream;
  }
  int flags = O_WRONLY | O_NOCTTY | (create ? O_CREAT : 0);
  flags |= mode == IoMode::kForWriting ? O_TRUNC : O_APPEND;
  stream.file_ = OpenFile(path, flags);
  stream.writing_ = true;
  stream.buffer_ = TakeBuffer();
  stream.buffer_.clear();
  stream.buffer_.reserve(kBufferSize + 1024);
  if (unicode) {
    struct stat st {};
    const bool empty = ::fstat(stream.file_.get(), &st) == 0 && st.st_size == 0;
    if (empty) stream.buffer_.append("\xFF\xFE");
  }
  return stream;
}

TextStream::~TextStream() {
  if (writing_ && file_.valid() && !buffer_.empty()) {
    try {
      Flush();
    } catch (...) {
      // A destructor cannot report; writers call Close() to see this failure.
    }
  }
  KeepBuffer(std::move(buffer_), kBufferSize);
}

bool TextStream::Fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A line longer than the buffer makes it grow; it never shrinks for the rest of the file.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const std::size_t n = ReadSome(file_.get(), buffer_.data() + end_, buffer_.size() - end_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  buffer_has_cr_ = std::memchr(buffer_.data(), '\r', end_) != nullptr;
  return true;
}

std::string_view TextStream::ReadLineAnyEnd() {
  for (;;) {
    const std::size_t from = begin_ + scanned_;
    const LineBreak found = FindLineBreak(buffer_.data() + from, end_ - from, eof_, buffer_has_cr_);
    if (found.terminator > 0) {
      const std::string_view line(buffer_.data() + begin_, scanned_ + found.content);
      begin_ = from + found.content + found.terminator;
      scanned_ = 0;
      return line;
    }
    if (eof_) {
      const std::string_view line(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      scanned_ = 0;
      return line;
    }
    // The line goes on past the bytes read so far: read more, without scanning twice.
    scanned_ += found.content;
    Fill();
  }
}

void TextStream::Append(std::string_view bytes) {
  if (unicode_) {
    AppendUtf16Le(buffer_, bytes);
  } else if (bytes.size() >= kBufferSize) {
    Flush();
    WriteAll(file_.get(), bytes.data(), bytes.size());
    return;
  } else {
    buffer_.append(bytes);
  }
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextStream::WriteBlankLines(int count) {
  for (int i = 0; i < count; ++i) Append("\r\n");
}

void TextStream::Write(std::string_view text) { Append(text); }

void TextStream::Flush() {
  if (!writing_ || buffer_.empty()) return;
  // The buffer is emptied even when the write fails, so the destructor does not write it again.
  struct ClearOnExit {
    std::string& buffer;
    ~ClearOnExit() { buffer.clear(); }
  } clear{buffer_};
  WriteAll(file_.get(), buffer_.data(), buffer_.size());
}

void TextStream::Close() {
  if (!file_.valid()) return;
  if (writing_) {
    try {
      Flush();
    } catch (...) {
      file_.reset();
      throw;
    }
  }
  const int error = file_.reset();
  if (writing_ && error != 0) throw SystemFailure(error);
}

void DeleteFile(const std::string& path, bool force) {
  if (force) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
      ::chmod(path.c_str(), st.st_mode | S_IWUSR);
  }
  if (::unlink(path.c_str()) != 0) throw SystemFailure(errno);
}

}  // namespace weftline
