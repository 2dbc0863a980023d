#include "engine/line_writer.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/failure.h"
#include "common/system_calls.h"
#include "engine/buffer_pool.h"

namespace weftline {
namespace {

KernelCopy kernel_copy = ::copy_file_range;

// The file system type of the file open at `fd`, as the system tells it.
long FileSystemTypeFromSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return 0;
  return static_cast<long>(fs.f_type);
}

FileSystemTypeOf file_system_type_of = FileSystemTypeFromSystem;

}  // namespace

bool IsServerCopyingFileSystem(long type) {
  constexpr long kNfs = 0x6969, kSmb2 = 0xFE534D42, kCifs = 0xFF534D42;
  return type == kNfs || type == kSmb2 || type == kCifs;
}

FileSystemTypeOf ReplaceFileSystemType(FileSystemTypeOf type_of) {
  return std::exchange(file_system_type_of, type_of);
}

KernelCopy ReplaceKernelCopy(KernelCopy copy) {
  const KernelCopy replaced = kernel_copy;
  kernel_copy = copy;
  return replaced;
}

LineWriter::LineWriter(FileHandle file, LineEnd line_end, bool unicode)
    : file_(std::move(file)),
      server_copies_(IsServerCopyingFileSystem(file_system_type_of(file_.get()))),
      plain_(!unicode),
      line_end_(line_end),
      end_text_(LineEndBytes(line_end)),
      buffer_(SpareBuffers<std::string>::Take()) {
  buffer_.clear();
  buffer_.reserve(kFileBufferSize + 1024);
  if (unicode) buffer_.append("\xFF\xFE");
}

void LineWriter::EncodeAs(const Encoding& encoding) {
  buffer_.clear();
  buffer_.append(encoding.output_mark);
  // Lines reach the writer as UTF-8 already: written in UTF-8, they go as they are.
  plain_ = encoding.encode_as == "UTF-8";
  if (!plain_) encoder_.emplace(encoding);
}

LineWriter::~LineWriter() {
  if (file_.valid() && !buffer_.empty()) {
    try {
      Flush();
    } catch (...) {
      // A destructor cannot report; writers call Close() to see this failure.
    }
  }
  SpareBuffers<std::string>::Keep(std::move(buffer_));
}

bool LineWriter::PrefersKernelCopy() const { return server_copies_; }

std::size_t LineWriter::CopyFromFile(int from_fd, std::uint64_t offset, std::size_t size) {
  Flush();
  auto from = static_cast<off64_t>(offset);
  std::size_t copied = 0;
  while (copied < size) {
    const ssize_t n = kernel_copy(from_fd, &from, file_.get(), nullptr, size - copied, 0);
    if (n > 0) {
      copied += static_cast<std::size_t>(n);
      handed_over_ += static_cast<std::uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // The input ended early, or the kernel cannot copy here: EXDEV, EINVAL, ENOSYS,
      // EOPNOTSUPP, or a failure of the output that the caller's own writes will meet again.
      break;
    }
  }
  return copied;
}

void LineWriter::Write(std::string_view text) {
  if (plain_) return WriteEncoded(text);
  if (encoder_) {
    encoder_->Encode(text, buffer_);
  } else {
    AppendUtf16Le(buffer_, text);
  }
  if (buffer_.size() >= kFileBufferSize) Flush();
}

void LineWriter::WriteEncoded(std::string_view bytes) {
  if (bytes.size() >= kFileBufferSize / 4) {
    // Big pieces, such as lines copied a read at a time, go to the file as they are.
    Flush();
    WriteOut(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFileBufferSize) Flush();
}

void LineWriter::WriteLineAnyWay(std::string_view text, std::string_view end) {
  Write(text);
  Write(end);
}

void LineWriter::Flush() {
  if (buffer_.empty()) return;
  // The buffer is emptied even when the write fails, so the destructor does not write it again.
  struct ClearOnExit {
    std::string& buffer;
    ~ClearOnExit() { buffer.clear(); }
  } clear{buffer_};
  WriteOut(buffer_);
}

void LineWriter::WriteOut(std::string_view bytes) {
  if (const int failed = WriteWhole(file_.get(), bytes, &handed_over_, ThrowIfWaitStopped))
    throw SystemFailure(failed);
}

void LineWriter::Close() {
  if (!file_.valid()) return;
  try {
    // A stateful encoding ends in its initial shift state.
    if (encoder_) encoder_->Finish(buffer_);
    Flush();
  } catch (...) {
    file_.reset();
    throw;
  }
  const int error = file_.reset();
  if (error != 0) throw SystemFailure(error);
}

}  // namespace weftline
