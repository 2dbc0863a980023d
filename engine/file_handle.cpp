#include "engine/file_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/paths.h"
#include "common/system_calls.h"

namespace weftline {

namespace {

bool (*wait_stopped)() = nullptr;

// RetryOnInterrupt for a call that may wait for ever: an interruption that comes with a stop
// ends the wait (EndWaitsOnStop).
template <class Call>
auto RetryUnlessStopped(Call&& call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    ThrowIfWaitStopped();
  }
}

}  // namespace

void EndWaitsOnStop(bool (*stopped)()) { wait_stopped = stopped; }

void ThrowIfWaitStopped() {
  if (wait_stopped != nullptr && wait_stopped()) throw WaitStopped{};
}

FileHandle OpenFile(const std::string& path, int flags, unsigned mode) {
  const int fd = RetryUnlessStopped([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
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
  // The type is decided before the open: opening a FIFO, even without waiting, lets a writer
  // blocked on it go on, and what it then writes is lost; opening a device may act on it.
  // The look at the opened file below still catches one that was swapped in between.
  if (!accept_stream) {
    if (::stat(path.c_str(), &named) != 0) throw SystemFailure(errno);
    if (IsStream(named)) throw Failure("Not a regular file");
  }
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
  // A stop that came since the last read ends the run before a read that may wait.
  ThrowIfWaitStopped();
  const ssize_t n = RetryUnlessStopped([&] { return ::read(fd, data, size); });
  if (n < 0) throw SystemFailure(errno);
  return static_cast<std::size_t>(n);
}

std::size_t ReadSomeAt(int fd, char* data, std::size_t size, std::uint64_t offset) {
  const ssize_t n =
      RetryOnInterrupt([&] { return ::pread(fd, data, size, static_cast<off_t>(offset)); });
  if (n < 0) throw SystemFailure(errno);
  return static_cast<std::size_t>(n);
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
  // A folder that may be entered but not listed is only found.
  if (fd < 0 && errno == EACCES)
    fd = ::open(folder_path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw SystemFailure(errno, folder_path_);
  folder_ = FileHandle(fd);
}

namespace {

// True when `path` is a folder that this user alone may enter: theirs, closed to everyone
// else, and not a link.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// The folders for this user's output locks: the runtime folder when it is this user's alone,
// and "weftline-UID" in the temporary folder, made closed to others, which every run of this
// user finds, also one started without a runtime folder (from cron, say). Only those that are
// this user's alone: another user may have taken that name first.
std::vector<std::string> LockFileFolders() {
  std::vector<std::string> folders;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime))
    folders.emplace_back(runtime);
  const char* temporary = std::getenv("TMPDIR");
  std::string folder = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
  folder += "/weftline-" + std::to_string(::geteuid());
  if ((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(folder))
    folders.push_back(std::move(folder));
  return folders;
}

}  // namespace

bool OutputFolder::TryLock() {
  // A file of this user's named by the folder's identity stands for the folder, the same for
  // every run of this user and out of every other user's reach. Without a place of this user's
  // own, the run goes on unlocked rather than be held back.
  struct stat folder {};
  if (::fstat(folder_.get(), &folder) != 0) return true;
  const std::string name = "/weftline-output-" + std::to_string(folder.st_dev) + "-" +
                           std::to_string(folder.st_ino) + ".lock";
  for (const std::string& lock_folder : LockFileFolders()) {
    const std::string path = lock_folder + name;
    // A run that ends removes the file it locked: one opened just before is locked in vain, and
    // the file now at the name is tried instead. A few rounds lost so are no accident.
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int fd = RetryOnInterrupt([&] {
        return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
      });
      if (fd < 0) break;
      FileHandle file(fd);
      if (RetryOnInterrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        if (errno == EWOULDBLOCK) return false;
        // A file system without locks (ENOLCK) cannot tell of another run either: the run
        // goes on.
        break;
      }
      struct stat locked {};
      struct stat named {};
      if (::fstat(fd, &locked) == 0 && ::lstat(path.c_str(), &named) == 0 &&
          FileIdentity::Of(locked) == FileIdentity::Of(named)) {
        locks_.emplace_back(path, std::move(file));
        break;
      }
    }
  }
  return true;
}

bool OutputFolder::IsOthersInStickyFolder(const struct stat& file) const {
  struct stat folder {};
  return file.st_uid != ::geteuid() && ::fstat(folder_.get(), &folder) == 0 &&
         (folder.st_mode & S_ISVTX) != 0;
}

void OutputFolder::DeleteOutputQuiet() {
  delete_error_ = ::unlinkat(folder_.get(), name_.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

std::optional<JoinRefusal> OutputFolder::OverwriteProblem() const {
  using Reason = JoinRefusal::Reason;
  // Removed (or nothing there): whatever takes the name from now on is removed again when the
  // output is made.
  if (delete_error_ == 0) return std::nullopt;
  struct stat st {};
  if (::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  // A folder of that name is reported when the output is created, as it always was.
  if (S_ISDIR(st.st_mode)) return std::nullopt;
  if (S_ISLNK(st.st_mode)) {
    return JoinRefusal{
        Reason::kOutputIsLink,
        UserText("The output file is a link that cannot be removed here, and a join never writes "
                 "through a link. Remove the link or choose another folder: ",
                 output_path_),
        output_path_};
  }
  if (!S_ISREG(st.st_mode)) {
    return JoinRefusal{
        Reason::kOutputNotRegular,
        UserText("The output file is not a regular file and cannot be removed here. Remove it or "
                 "choose another folder: ",
                 output_path_),
        output_path_};
  }
  if (IsOthersInStickyFolder(st)) {
    return JoinRefusal{
        Reason::kOutputIsAnotherUsers,
        UserText(
            "The output file belongs to another user and cannot be removed here. Choose another "
            "folder: ",
            output_path_),
        output_path_};
  }
  if (st.st_nlink != 1) {
    return JoinRefusal{
        Reason::kOutputHasOtherNames,
        UserText(
            "The output file cannot be removed here and has another name (a hard link), and a "
            "join never writes into a file that another name also reaches. Remove it or choose "
            "another folder: ",
            output_path_),
        output_path_};
  }
  return std::nullopt;
}

FileHandle OutputFolder::CreateOutput() const {
  // The old output was removed before: a file at the name now was put there since, and may be
  // another name of any file the user owns. Only a file made here is written, so the creation
  // is exclusive; what took the name is removed and the creation tried again. Five rounds lost
  // to something that puts a file back each time within microseconds is no accident.
  constexpr int kAttempts = 5;
  // Non-blocking: a FIFO that takes the name between the tries must never hold the run up.
  // Readable too: a cut-back after a failed write reads back the lines that reached the file.
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd =
        RetryOnInterrupt([&] { return ::openat(folder_.get(), name_.c_str(), flags, 0666); });
    if (fd >= 0) return FileHandle(fd);
    if (errno != EEXIST) throw SystemFailure(errno, output_path_);
    if (::unlinkat(folder_.get(), name_.c_str(), 0) == 0 || errno == ENOENT) continue;
    if (errno == EISDIR) throw SystemFailure(EISDIR, output_path_);
    // It cannot be removed (a folder where others' files are kept, a folder the user may not
    // change): written over as it is, if that is safe.
    return OpenToWriteOver();
  }
  throw Failure(
      "Something keeps putting a file at the output's name, and a join writes only into a file "
      "it made itself. Find what writes into this folder, or choose another one",
      folder_path_);
}

FileHandle OutputFolder::OpenToWriteOver() const {
  struct stat named {};
  if (::fstatat(folder_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    throw SystemFailure(errno, output_path_);
  if (S_ISLNK(named.st_mode)) throw Failure(kOutputIsLink, output_path_);
  if (S_ISDIR(named.st_mode)) throw SystemFailure(EISDIR, output_path_);
  if (!S_ISREG(named.st_mode)) throw Failure("Not a regular file", output_path_);
  if (named.st_nlink != 1) throw Failure(kOutputHasOtherNames, output_path_);
  if (IsOthersInStickyFolder(named)) throw Failure(kOutputIsAnotherUsers, output_path_);
  // Emptied only once it is known to be the file checked: opened without O_TRUNC.
  // Readable too where it may be (see CreateOutput): a file prepared writable alone is written.
  const int flags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = RetryOnInterrupt([&] { return ::openat(folder_.get(), name_.c_str(), flags | O_RDWR); });
  if (fd < 0 && errno == EACCES)
    fd = RetryOnInterrupt([&] { return ::openat(folder_.get(), name_.c_str(), flags | O_WRONLY); });
  if (fd < 0) {
    if (errno == ELOOP) throw Failure(kOutputIsLink, output_path_);
    throw SystemFailure(errno, output_path_);
  }
  FileHandle file(fd);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) throw SystemFailure(errno, output_path_);
  if (!S_ISREG(opened.st_mode)) throw Failure("Not a regular file", output_path_);
  if (opened.st_nlink != 1) throw Failure(kOutputHasOtherNames, output_path_);
  if (IsOthersInStickyFolder(opened)) throw Failure(kOutputIsAnotherUsers, output_path_);
  if (FileIdentity::Of(opened) != FileIdentity::Of(named))
    throw Failure("The output file was replaced while it was being opened", output_path_);
  if (RetryOnInterrupt([&] { return ::ftruncate(fd, 0); }) != 0)
    throw SystemFailure(errno, output_path_);
  return file;
}

bool OutputFolder::OutputNameLeadsTo(const FileIdentity& id) const {
  struct stat st {};
  return ::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         FileIdentity::Of(st) == id;
}

std::optional<FileIdentity> OutputFolder::AtOutputName(bool* free) const {
  struct stat st {};
  const bool there = ::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  *free = !there && errno == ENOENT;
  if (!there) return std::nullopt;
  return FileIdentity::Of(st);
}

}  // namespace weftline
