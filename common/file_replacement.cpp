#include "common/file_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/failure.h"

namespace weftline {

namespace {

// The number of links followed before a name is taken for a loop: the system's own bound.
constexpr int kMaxLinksFollowed = 40;

// How a folder is held while a name in it is looked at and replaced: by its descriptor, so
// every step after the first happens in the folder that was checked.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// `path` split at its last "/": the folder ("." when there is none, "/" for the root) and the
// last name.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder.assign(1, '.');
    name = path;
  } else {
    folder.assign(path, 0, slash == 0 ? 1 : slash);
    name.assign(path, slash + 1);
  }
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The real path of the folder open at `fd`; `fallback` when the system cannot tell.
std::string FolderPathOf(int fd, const std::string& fallback) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer || buffer[0] != '/') return fallback;
  return std::string(buffer, static_cast<std::size_t>(n));
}

// What the link `name` in the folder `folder_fd` holds. Throws a Failure about `shown`.
std::string LinkText(int folder_fd, const std::string& name, const std::string& shown) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(folder_fd, name.c_str(), text.data(), text.size());
  if (n < 0) throw SystemFailure(errno, shown);
  if (static_cast<std::size_t>(n) >= text.size()) throw SystemFailure(ENAMETOOLONG, shown);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// The name that a replacement of a path replaces, in the folder that holds it.
struct Place {
  std::optional<FileHandle> folder;
  std::string name;
  ReplacedFile file;
  // The status of the file there, when ReplacedFile::exists.
  struct stat status {};
};

// Finds the place of `path` as FindReplacedFile describes, into `place`.
void Locate(const std::string& path, std::string_view not_what, Place& place) {
  std::string folder, name;
  SplitPath(path, folder, name);
  place.folder.emplace(RetryOnInterrupt([&] { return ::open(folder.c_str(), kFolderFlags); }));
  if (place.folder->get() < 0) throw SystemFailure(errno, path);
  place.file.path = path;
  std::string last_link;
  for (int links = 0;;) {
    if (name.empty() || name == "." || name == "..") throw SystemFailure(EISDIR, place.file.path);
    const int fd = place.folder->get();
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) throw SystemFailure(errno, place.file.path);
      // Following it would make a file wherever it points.
      if (place.file.through_link) throw Failure("Is a link that leads nowhere", last_link);
      place.name = name;
      return;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode))
        throw Failure(NotRegularReason(st.st_mode, not_what), place.file.path);
      place.name = name;
      place.file.exists = true;
      place.status = st;
      return;
    }
    struct stat folder_status {};
    if (::fstat(fd, &folder_status) != 0) throw SystemFailure(errno, place.file.path);
    if (!MayFollowLink(st, folder_status, ::geteuid())) throw LinkNotFollowed(place.file.path);
    if (++links > kMaxLinksFollowed) throw SystemFailure(ELOOP, path);
    last_link = place.file.path;
    const std::string target = LinkText(fd, name, last_link);
    if (target.empty()) throw Failure("Is a link that leads nowhere", last_link);
    std::string target_folder;
    SplitPath(target, target_folder, name);
    // Relative to the folder that holds the link, as the system takes it.
    const int next =
        RetryOnInterrupt([&] { return ::openat(fd, target_folder.c_str(), kFolderFlags); });
    if (next < 0) {
      if (errno == ENOENT) throw Failure("Is a link that leads nowhere", last_link);
      throw SystemFailure(errno, last_link);
    }
    const std::string lexical =
        target.front() == '/' ? target_folder : Joined(FolderPathOf(fd, folder), target_folder);
    place.folder.emplace(next);
    folder = FolderPathOf(next, lexical);
    place.file.path = Joined(folder, name);
    place.file.through_link = true;
  }
}

// What the user's file creation mask leaves of `mode`.
mode_t Masked(mode_t mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask;
}

// A name for a draft of `name` that no file has yet: hidden, with six random characters.
std::string DraftName(const std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto seed =
        static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(::clock());
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  // Short enough that the draft's name fits wherever the file's own name does.
  std::string draft(1, '.');
  draft.append(name, 0, 200);
  draft += '.';
  for (const unsigned char r : random) draft += kLetters[r % (sizeof kLetters - 1)];
  return draft;
}

// A new file in a folder that goes again unless it took its name.
class Draft {
 public:
  // Makes it in the folder `folder_fd`, beside `name`. Throws a Failure without a path.
  Draft(int folder_fd, const std::string& name) : folder_fd_(folder_fd) {
    for (int tries = 0; !fd_.valid(); ++tries) {
      name_ = DraftName(name);
      fd_ = FileHandle(RetryOnInterrupt([&] {
        return ::openat(folder_fd_, name_.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
      }));
      if (!fd_.valid() && (errno != EEXIST || tries == 100)) throw SystemFailure(errno);
    }
  }
  ~Draft() {
    if (!renamed_) ::unlinkat(folder_fd_, name_.c_str(), 0);
  }
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;

  // Writes `bytes` with `mode`, on the disk before it takes the name `name`: a crash then
  // leaves the old file or the new one. Throws a Failure without a path.
  void Replace(std::string_view bytes, mode_t mode, const std::string& name) {
    if (const int failed = WriteWhole(fd_.get(), bytes)) throw SystemFailure(failed);
    if (::fchmod(fd_.get(), mode) != 0) throw SystemFailure(errno);
    if (::fsync(fd_.get()) != 0) throw SystemFailure(errno);
    if (const int failed = fd_.reset()) throw SystemFailure(failed);
    if (::renameat(folder_fd_, name_.c_str(), folder_fd_, name.c_str()) != 0)
      throw SystemFailure(errno);
    renamed_ = true;
  }

 private:
  int folder_fd_;
  FileHandle fd_;
  std::string name_;
  bool renamed_ = false;
};

// The folder for lock files that only the user may enter, $XDG_RUNTIME_DIR; empty when it is
// not set or not the user's own.
std::string PrivateRuntimeFolder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (folder == nullptr || folder[0] != '/') return {};
  struct stat st {};
  if (::lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

// Opens the lock file `lock_path`, made when missing; -1 and `reason` set when it cannot be
// had or is no regular file of the user's own.
int OpenOwnLockFile(const std::string& lock_path, std::string& reason) {
  const int fd = RetryOnInterrupt([&] {
    return ::open(lock_path.c_str(),
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
  });
  if (fd < 0) {
    reason = SystemFailure(errno).reason();
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    reason = "Its lock file " + lock_path + " is not this user's own";
    return -1;
  }
  // Ours, but readable by others (made by hand): anyone who may open it could hold it.
  if ((st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
  return fd;
}

// The descriptor of the lock file of `path`, its path put in `lock_path`. Throws a Failure
// about `path` with the reason of the place beside it when neither place gives one: the same
// reason keeps the file itself from being replaced there.
int OpenLockFileOf(const std::string& path, std::string& lock_path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  std::string reason;
  lock_path = Joined(folder, "." + name + ".lock");
  const int beside = OpenOwnLockFile(lock_path, reason);
  if (beside >= 0) return beside;
  const std::string runtime = PrivateRuntimeFolder();
  struct stat folder_status {};
  if (!runtime.empty() && ::stat(folder.c_str(), &folder_status) == 0) {
    // Named by the folder's identity, so every way of naming the folder finds the one lock.
    lock_path = runtime + "/weftline-" + std::to_string(folder_status.st_dev) + "-" +
                std::to_string(folder_status.st_ino) + "-" + name + ".lock";
    std::string ignored;
    const int there = OpenOwnLockFile(lock_path, ignored);
    if (there >= 0) return there;
  }
  throw Failure(reason, path);
}

}  // namespace

bool MayFollowLink(const struct stat& link, const struct stat& folder, uid_t user) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == user || link.st_uid == folder.st_uid;
}

ReplacedFile FindReplacedFile(const std::string& path, std::string_view not_what) {
  Place place;
  Locate(path, not_what, place);
  return place.file;
}

void ReplaceFileWhole(const std::string& path, std::string_view bytes, mode_t new_mode,
                      std::string_view not_what) {
  Place place;
  Locate(path, not_what, place);
  AboutPath(place.file.path, [&] {
    Draft draft(place.folder->get(), place.name);
    draft.Replace(bytes, place.file.exists ? place.status.st_mode & 07777 : Masked(new_mode),
                  place.name);
  });
}

ReplacementLock::ReplacementLock(const std::string& path) : fd_(OpenLockFileOf(path, lock_path_)) {
  if (RetryOnInterrupt([&] { return ::flock(fd_.get(), LOCK_EX); }) != 0)
    throw SystemFailure(errno, path);
}

}  // namespace weftline
