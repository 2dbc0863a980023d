#include "engine/join_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/failure.h"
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
}

bool JoinOutput::IsFile(const std::string& path) const {
  if (in_memory()) return false;
  // Not made yet: what is at its name now, never followed, or its place when nothing is.
  if (folder_ && !writer_) return folder_->IsOutputName(path);
  const std::optional<FileIdentity> file = FileIdentity::OfPath(path);
  if (!file) return false;
  if (writer_) return *file == id_;
  return FileIdentity::OfOpen(fd_) == file;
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

void JoinOutput::Close() {
  if (!writer_) return;
  Flush();
  CheckName();
  AboutPath(path(), [&] { writer_->Close(); });
  writer_.reset();
}

}  // namespace weftline
