#include "engine/file_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/failure.h"
#include "common/system_calls.h"

namespace weftline {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int FileHandle::reset() {
  if (fd_ < 0) return 0;
  // close is not retried on EINTR: the descriptor is gone either way on Linux.
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}

FileHandle OpenFile(const std::string& path, int flags, unsigned mode) {
  const int fd = RetryOnInterrupt([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
  if (fd < 0) throw SystemFailure(errno);
  return FileHandle(fd);
}

namespace {

std::vector<std::string>& AcceptedStreams() {
  static std::vector<std::string> paths;
  return paths;
}

bool IsAcceptedStream(const std::string& path) {
  const std::vector<std::string>& paths = AcceptedStreams();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

void AcceptStreamInputs(std::vector<std::string> paths) { AcceptedStreams() = std::move(paths); }

bool IsStreamInput(const std::string& path) {
  struct stat st {};
  return IsAcceptedStream(path) && ::stat(path.c_str(), &st) == 0 && IsStream(st);
}

FileHandle OpenInput(const std::string& path) {
  struct stat st {};
  return OpenInput(path, st);
}

FileHandle OpenInput(const std::string& path, struct stat& status) {
  // Non-blocking, so that opening a FIFO without a writer returns at once. What is kept open
  // is a regular file or a folder, whose reads the flag does not change (open(2)): clearing it
  // would cost two more system calls a file, a tenth of a join of many small files.
  // A FIFO that the user named is opened waiting for its writer, as a shell's redirection
  // would: opened without one, it would read as empty at once.
  const bool accept_stream = IsAcceptedStream(path);
  struct stat named {};
  const bool wait_for_writer =
      accept_stream && ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
  FileHandle file = OpenFile(path, O_RDONLY | O_NOCTTY | (wait_for_writer ? 0 : O_NONBLOCK));
  if (::fstat(file.get(), &status) != 0) throw SystemFailure(errno);
  if (IsStream(status)) {
    if (!accept_stream || S_ISBLK(status.st_mode)) throw Failure("Not a regular file");
    // A stream's reads wait for its writer.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
      throw SystemFailure(errno);
  }
  return file;
}

std::size_t ReadSome(int fd, char* data, std::size_t size) {
  const ssize_t n = RetryOnInterrupt([&] { return ::read(fd, data, size); });
  if (n < 0) throw SystemFailure(errno);
  return static_cast<std::size_t>(n);
}

std::size_t ReadSomeAt(int fd, char* data, std::size_t size, std::uint64_t offset) {
  const ssize_t n =
      RetryOnInterrupt([&] { return ::pread(fd, data, size, static_cast<off_t>(offset)); });
  if (n < 0) throw SystemFailure(errno);
  return static_cast<std::size_t>(n);
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = RetryOnInterrupt([&] { return ::write(fd, data, size); });
    if (n < 0) throw SystemFailure(errno);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

MappedVector<char> ReadWholeFile(const std::string& path) {
  const FileHandle file = OpenInput(path);
  return ReadToEnd(file.get());
}

MappedVector<char> ReadToEnd(int fd) {
  struct stat st {};
  MappedVector<char> data;
  // Read until the end rather than trusting the size: the file may grow meanwhile. The one
  // spare byte lets the final read see the end without growing the buffer.
  // Growing keeps only the bytes within the size, so the size always covers every byte read.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  data.resize(regular ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() * 2);
    const std::size_t n = ReadSome(fd, data.data() + used, data.size() - used);
    if (n == 0) break;
    used += n;
  }
  data.resize(used);
  return data;
}

std::string ReadFileStart(const std::string& path, std::size_t size) {
  FileHandle file = OpenInput(path);
  std::string data(size, '\0');
  std::size_t used = 0;
  while (used < size) {
    const std::size_t n = ReadSome(file.get(), data.data() + used, size - used);
    if (n == 0) break;
    used += n;
  }
  data.resize(used);
  return data;
}

OutputFolder::OutputFolder(std::string output_path) : output_path_(std::move(output_path)) {
  const std::size_t slash = output_path_.rfind('/');
  if (slash == std::string::npos) {
    folder_path_.push_back('.');
    name_ = output_path_;
  } else {
    // The root's files have a slash of their own.
    folder_path_ = output_path_.substr(0, std::max<std::size_t>(slash, 1));
    name_ = output_path_.substr(slash + 1);
  }
  // The lock needs a descriptor opened for reading; O_PATH would do for everything else.
  int fd = RetryOnInterrupt(
      [&] { return ::open(folder_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0 && errno == EACCES) {
    lockable_ = false;
    fd = ::open(folder_path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) throw SystemFailure(errno, folder_path_);
  folder_ = FileHandle(fd);
}

bool OutputFolder::TryLock() {
  if (!lockable_) return true;
  const int rc = RetryOnInterrupt([&] { return ::flock(folder_.get(), LOCK_EX | LOCK_NB); });
  // A file system without locks (ENOLCK) cannot tell of another run either: the run goes on.
  return rc == 0 || errno != EWOULDBLOCK;
}

void OutputFolder::DeleteOutputQuiet() const { ::unlinkat(folder_.get(), name_.c_str(), 0); }

bool OutputFolder::OutputIsLink() const {
  struct stat st {};
  return ::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(st.st_mode);
}

FileHandle OutputFolder::CreateOutput() const {
  // Non-blocking, so that a FIFO at the name fails at once instead of waiting for a reader.
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const int fd =
      RetryOnInterrupt([&] { return ::openat(folder_.get(), name_.c_str(), flags, 0666); });
  if (fd < 0) {
    if (errno == ELOOP && OutputIsLink()) throw Failure(kOutputIsLink, output_path_);
    throw SystemFailure(errno, output_path_);
  }
  FileHandle file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw SystemFailure(errno, output_path_);
  if (!S_ISREG(st.st_mode)) throw Failure("Not a regular file", output_path_);
  return file;
}

bool OutputFolder::OutputNameLeadsTo(const FileId& id) const {
  struct stat st {};
  return ::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(st) == id;
}

}  // namespace weftline
