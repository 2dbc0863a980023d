#include "engine/join_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "common/codepage.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/system_calls.h"

namespace weftline {

JoinOutput JoinOutput::ToStream(int fd, std::string name, LineEnd line_end) {
  return JoinOutput(std::move(name), fd, line_end, 0);
}

JoinOutput JoinOutput::InMemory(std::size_t max_rows, LineEnd line_end) {
  return JoinOutput("", -1, line_end, max_rows);
}

void JoinOutput::Open(bool unicode) {
  unicode_ = unicode;
  if (in_memory()) {
    open_in_memory_ = true;
    return;
  }
  FileHandle file;
  if (folder_) {
    file = folder_->CreateOutput();
  } else {
    // A descriptor of its own, so that closing the output leaves the stream to the program.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw SystemFailure(errno, path());
    file = FileHandle(fd);
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) throw SystemFailure(errno, path());
  id_ = FileIdentity::Of(st);
  writer_.emplace(std::move(file), line_end_, unicode);
  if (encoding_) writer_->EncodeAs(*encoding_);
}

bool OutputIdentity::Is(const std::string& path) const {
  if (file_) {
    if (FileIdentity::OfPath(path) == file_) return true;
    return own_name_ && FileIdentity::OfPath(path, false) == file_;
  }
  if (!folder_) return false;
  // Nothing there yet: the output that will be made there is named by its folder and name.
  const std::string entry = WithoutTrailingSeparators(path);
  if (entry.size() != path.size()) return false;  // "joined.txt/" names a folder
  const std::size_t slash = entry.rfind('/');
  // The name first: most paths end in another one, and are told apart without a look.
  if ((slash == std::string::npos ? std::string_view(entry)
                                  : std::string_view(entry).substr(slash + 1)) != name_)
    return false;
  const std::string folder =
      slash == std::string::npos ? "." : entry.substr(0, std::max<std::size_t>(slash, 1));
  return FileIdentity::OfPath(folder) == folder_;
}

OutputIdentity JoinOutput::Identity() const {
  OutputIdentity identity;
  if (in_memory()) return identity;
  if (!folder_) {
    // A stream is the output where what is written to it could be read back; a terminal or a
    // device such as /dev/null may be read and written at once.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)))
      identity.file_ = FileIdentity::Of(st);
    return identity;
  }
  if (writer_) {
    identity.file_ = id_;
    return identity;
  }
  // Not made yet: a link at the name is the output's place, not the file it leads to.
  bool free = false;
  identity.file_ = folder_->AtOutputName(&free);
  identity.own_name_ = true;
  if (free) {
    identity.folder_ = folder_->Identity();
    identity.name_ = folder_->name();
  }
  return identity;
}

std::string JoinOutput::AsWritten(std::string_view text) const {
  std::string bytes;
  TextEncoder encoder(*encoding_);
  encoder.Encode(text, bytes);
  encoder.Finish(bytes);
  std::string shown;
  TextDecoder(*encoding_).Decode(bytes, shown, true);
  return shown;
}

void JoinOutput::WriteLine(std::string_view text, std::string_view end) {
  if (writer_) {
    writer_->WriteLine(text, end);
  } else {
    // A row shows what the chosen encoding makes of the text, as WriteLine(text) does.
    const std::string kept =
        encoding_ && encoding_->encode_as != "UTF-8" ? AsWritten(text) : std::string(text);
    if (line_open_ && !full_ && !rows_.empty()) {
      rows_.back().text.append(kept);
    } else {
      KeepRow(kept, {});
    }
  }
  NoteLineEnd(end);
}

void JoinOutput::WriteMadeLine(std::string_view text, std::string_view end) {
  if (line_end_ != LineEnd::kKeep) return WriteLine(text);
  // The line left open ends as the lines before it did.
  if (line_open_) WriteLine({}, made_end_);
  WriteLine(text, end.empty() ? made_end_ : end);
}

void JoinOutput::KeepRow(std::string_view text,
                         std::vector<std::pair<std::size_t, std::size_t>> separators) {
  if (rows_.size() < max_rows_) {
    rows_.push_back({std::string(text), std::move(separators)});
  } else {
    full_ = true;
  }
}

void JoinOutput::Flush() {
  if (writer_) AboutPath(path(), [&] { writer_->Flush(); });
}

void JoinOutput::CheckName() const {
  if (writer_ && folder_ && !folder_->OutputNameLeadsTo(id_))
    throw Failure("The output file was moved, removed or replaced during the join", path());
}

std::uint64_t JoinOutput::Position() const {
  if (!writer_ || !folder_) return 0;
  const off_t flushed = ::lseek(writer_->fd(), 0, SEEK_CUR);
  if (flushed < 0) throw SystemFailure(errno, path());
  return static_cast<std::uint64_t>(flushed) + writer_->UnflushedBytes();
}

void JoinOutput::CutBackTo(std::uint64_t position) {
  // What went down a stream has gone; a preview keeps what it has.
  if (!writer_ || !folder_) return;
  Flush();
  const auto size = static_cast<off_t>(position);
  const int result = RetryOnInterrupt([&] { return ::ftruncate(writer_->fd(), size); });
  if (result != 0 || ::lseek(writer_->fd(), size, SEEK_SET) < 0) throw SystemFailure(errno, path());
}

void JoinOutput::MarkWhole(std::uint64_t count) {
  if (!writer_) return;
  // A file's position, or what a stream was sent; the bytes waiting in memory come after.
  const std::uint64_t handed_over =
      folder_ ? Position() - writer_->UnflushedBytes() : writer_->HandedOver();
  // The marks that went out whole but the last are of no more use.
  while (marks_.size() > 1 && marks_[1].first <= handed_over) marks_.pop_front();
  marks_.emplace_back(handed_over + writer_->UnflushedBytes(), count);
}

std::uint64_t JoinOutput::CutBackToWhole(bool* part_follows, bool lines_are_pieces) {
  if (part_follows) *part_follows = false;
  if (!writer_) return 0;
  writer_->Discard();
  std::uint64_t reached = writer_->HandedOver();
  if (folder_) {
    struct stat st {};
    if (::fstat(writer_->fd(), &st) != 0) throw SystemFailure(errno, path());
    reached = static_cast<std::uint64_t>(st.st_size);
  }
  std::pair<std::uint64_t, std::uint64_t> whole{0, 0};
  for (const auto& mark : marks_) {
    if (mark.first <= reached) whole = mark;
  }
  if (!folder_) {
    if (part_follows) *part_follows = reached > whole.first;
    return whole.second;
  }
  if (lines_are_pieces && reached > whole.first) {
    // The lines after the mark that reached the file whole: found by their ends, read back.
    std::string end;
    // A UTF-16 line end lies on a character's boundary.
    std::size_t unit = 1;
    if (encoding_ && encoding_->encode_as != "UTF-8") {
      TextEncoder(*encoding_).Encode(LineEndBytes(line_end_), end);
      if (encoding_->encode_as.starts_with("UTF-16")) unit = 2;
    } else if (unicode_) {
      AppendUtf16Le(end, LineEndBytes(line_end_));
      unit = 2;
    } else {
      end = LineEndBytes(line_end_);
    }
    std::string bytes(static_cast<std::size_t>(reached - whole.first), char(0));
    std::size_t got = 0;
    // A file that cannot be read back (opened to be written alone) keeps the mark.
    while (got < bytes.size()) {
      const ssize_t n = RetryOnInterrupt([&] {
        return ::pread(writer_->fd(), bytes.data() + got, bytes.size() - got,
                       static_cast<off_t>(whole.first + got));
      });
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    std::size_t kept = 0;
    for (std::size_t at = bytes.find(end); at != std::string::npos; at = bytes.find(end, at + 1)) {
      if (at % unit != 0) continue;
      kept = at + end.size();
      ++whole.second;
    }
    whole.first += kept;
  }
  CutBackTo(whole.first);
  return whole.second;
}

void JoinOutput::Close() {
  if (!writer_) return;
  Flush();
  CheckName();
  AboutPath(path(), [&] { writer_->Close(); });
  writer_.reset();
}

}  // namespace weftline
