#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// OpenInput that also gives the opened file's status, which it reads anyway.
FileHandle OpenInput(const std::string& path, struct stat& status);

// Lets OpenInput open the files at `paths` as streams too when they are a FIFO, a socket or a
// character device: read once, ending when the writer closes them. For the command line, whose
// user names such a file on purpose (standard input, a pipe from another command); everything
// else stays refused. A FIFO is opened waiting for its writer. Replaces the earlier list.
void AcceptStreamInputs(std::vector<std::string> paths);
// True for a file that is read as a stream: neither a regular file nor a folder.
inline bool IsStream(const struct stat& status) {
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}
// True when `path` is accepted as a stream and names one (links followed); never fails.
bool IsStreamInput(const std::string& path);

// A file as the system knows it, whatever names lead to it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;

  friend bool operator==(const FileId&, const FileId&) = default;
};

inline FileId IdOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// Reads up to `size` bytes, retrying on EINTR; returns 0 at the end; throws on failure.
std::size_t ReadSome(int fd, char* data, std::size_t size);

// Reads up to `size` bytes at `offset` without moving the file position, retrying on EINTR;
// returns 0 at the end; throws on failure.
std::size_t ReadSomeAt(int fd, char* data, std::size_t size, std::uint64_t offset);

// Reads more of `fd` into `buffer` after its first `end` bytes, doubling a full buffer first:
// a line longer than the buffer makes it grow, and it never shrinks for the rest of the file.
// Returns how many bytes came; 0 at the end of the file. Throws as ReadSome does.
template <class Buffer>
std::size_t ReadMoreInto(int fd, Buffer& buffer, std::size_t end) {
  if (end == buffer.size()) buffer.resize(buffer.size() * 2);
  return ReadSome(fd, buffer.data() + end, buffer.size() - end);
}

// Writes all `size` bytes, retrying on EINTR and short writes; throws on failure.
void WriteAll(int fd, const char* data, std::size_t size);

// Reads the whole input file; throws on failure.
MappedVector<char> ReadWholeFile(const std::string& path);
// Reads everything left to read from `fd`; throws on failure.
MappedVector<char> ReadToEnd(int fd);

// Reads at most `size` bytes from the start of the file; throws on failure.
std::string ReadFileStart(const std::string& path, std::size_t size);

// The folder that receives a join's output, held open for the whole run. The output is
// created, checked and deleted through it, never by its path again, so a folder link moved
// meanwhile cannot send the rest of the run elsewhere. It also carries the lock that keeps two
// runs from writing into one output at once.
class OutputFolder {
 public:
  // Opens the folder of `output_path`, whose last name is the output's. Throws a Failure
  // naming the folder when it cannot be opened.
  explicit OutputFolder(std::string output_path);

  // Takes the run's lock without waiting: false when another run holds it. A folder that may
  // be entered but not listed cannot be opened for the lock; a run there goes on without it.
  bool TryLock();

  const std::string& output_path() const { return output_path_; }
  // The folder as its path was given.
  const std::string& folder_path() const { return folder_path_; }

  // Deletes what the output's name names, a link itself rather than its target. Never fails:
  // what cannot be deleted is dealt with when the output is created.
  void DeleteOutputQuiet() const;
  // True when the output's name is a symbolic link.
  bool OutputIsLink() const;
  // Creates the output file, or empties the one there, for writing: never through a link at
  // its name, and only a regular file. Throws a Failure naming the output.
  FileHandle CreateOutput() const;
  // True when the output's name, its links not followed, leads to the file `id`.
  bool OutputNameLeadsTo(const FileId& id) const;

 private:
  std::string output_path_;
  std::string folder_path_;
  std::string name_;
  FileHandle folder_;
  bool lockable_ = true;
};

// What a report says of a link found at the output's name.
inline constexpr char kOutputIsLink[] = "Is a link, which is never written through";

}  // namespace weftline
