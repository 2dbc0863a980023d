#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Small helpers around POSIX calls, shared by the engine and the folder services.
namespace weftline {

// Runs `call` (a system call that returns a negative number on failure) again as long as it
// fails with EINTR: a signal that interrupts a call is no failure of the call. Returns the last
// result; errno tells the failure when it is negative.
template <class Call>
auto RetryOnInterrupt(Call&& call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Closes a directory stream.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// An open directory stream, closed when it goes.
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A move-only owner of a POSIX file descriptor, closed when it goes; closing never throws.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up, no longer closed here.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor now; gives the system's error of the close, or 0. Not retried on
  // EINTR: the descriptor is gone either way on Linux.
  int reset() {
    if (fd_ < 0) return 0;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

// Reads what is left of `fd` onto the end of `bytes`; gives the system's error, EFBIG once
// `bytes` holds more than `limit` bytes (a negative limit: none), or 0.
inline int ReadRestOf(int fd, std::int64_t limit, std::string& bytes) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = RetryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (limit >= 0 && bytes.size() > static_cast<std::size_t>(limit)) return EFBIG;
  }
}

// Writes all of `bytes` to `fd`, however many writes it takes; gives the system's error, or 0.
// `written`, when given, grows by every byte that went out, also those before a failure. A
// write that a signal interrupts is made again, after `on_interrupt` when one is given: it may
// throw, to end a wait (a full pipe) that the signal came to stop.
inline int WriteWhole(int fd, std::string_view bytes, std::uint64_t* written = nullptr,
                      void (*on_interrupt)() = nullptr) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno != EINTR) return errno;
      if (on_interrupt != nullptr) on_interrupt();
      continue;
    }
    if (written != nullptr) *written += static_cast<std::uint64_t>(n);
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Why a path whose file has `mode` holds no regular file, for a message: a named pipe, a
// device and a socket say what they are, followed by `not_what` (such as ", not a list file").
inline std::string NotRegularReason(mode_t mode, std::string_view not_what = {}) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  const char* what = S_ISFIFO(mode)                   ? "Is a named pipe"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "Is a device"
                     : S_ISSOCK(mode)                 ? "Is a socket"
                                                      : nullptr;
  if (!what) return "Not a regular file";
  return std::string(what) + std::string(not_what);
}

}  // namespace weftline
