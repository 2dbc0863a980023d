#include "engine/file_handle.h"

#include <fcntl.h>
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

FileHandle OpenInput(const std::string& path) {
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  FileHandle file = OpenFile(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) throw SystemFailure(errno);
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) throw Failure("Not a regular file");
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  return file;
}

std::size_t ReadSome(int fd, char* data, std::size_t size) {
  const ssize_t n = RetryOnInterrupt([&] { return ::read(fd, data, size); });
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
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  data.reserve(regular ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
  std::size_t used = 0;
  for (;;) {
    if (used == data.capacity()) data.reserve(data.capacity() * 2);
    const std::size_t n = ReadSome(fd, data.data() + used, data.capacity() - used);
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

}  // namespace weftline
