#pragma once

#include <cstddef>
#include <string>

#include "engine/mapped_vector.h"

namespace weftline {

// A move-only owner of a POSIX file descriptor; closing never throws.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor; returns the close error (0 when none).
  int reset();

 private:
  int fd_ = -1;
};

// Opens `path` with `flags` (and `mode` for created files), retrying on EINTR; throws a
// Failure with the system's text when it cannot.
FileHandle OpenFile(const std::string& path, int flags, unsigned mode = 0666);

// Opens `path` for reading an input file. A FIFO, socket or device is refused ("Not a regular
// file"): reading one could wait for ever or never end. Throws on failure.
FileHandle OpenInput(const std::string& path);

// Reads up to `size` bytes, retrying on EINTR; returns 0 at the end; throws on failure.
std::size_t ReadSome(int fd, char* data, std::size_t size);

// Writes all `size` bytes, retrying on EINTR and short writes; throws on failure.
void WriteAll(int fd, const char* data, std::size_t size);

// Reads the whole input file; throws on failure.
MappedVector<char> ReadWholeFile(const std::string& path);
// Reads everything left to read from `fd`; throws on failure.
MappedVector<char> ReadToEnd(int fd);

// Reads at most `size` bytes from the start of the file; throws on failure.
std::string ReadFileStart(const std::string& path, std::size_t size);

}  // namespace weftline
