#include "shell/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/failure.h"
#include "common/system_calls.h"

namespace weftline {

namespace {

// The mode a new settings file gets: what the user's file creation mask leaves of rw-r--r--.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

}  // namespace

SettingsFileState InspectSettingsFile(const std::string& path) {
  using Kind = SettingsFileState::Kind;
  SettingsFileState state;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      // A link to nothing: writing would create a file wherever it points.
      state.kind = Kind::kOther;
      state.reason = "Is a link that leads nowhere";
    } else if (error == ELOOP) {
      state.kind = Kind::kOther;
      state.reason = std::strerror(error);
    }
    // Otherwise there is no file to read; a write will say why it cannot make one.
    return state;
  }
  if (!S_ISREG(st.st_mode)) {
    state.kind = Kind::kOther;
    state.reason = NotRegularReason(st.st_mode);
    return state;
  }
  state.kind = st.st_size > kMaxSettingsFileBytes ? Kind::kOversized : Kind::kRegular;
  return state;
}

std::optional<std::string> ReadSettingsFile(const std::string& path) {
  // Non-blocking, so a pipe planted at the path cannot hold the window up.
  Descriptor fd(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSettingsFileBytes) {
    return std::nullopt;
  }
  std::string bytes;
  // Failing past the bound: the file grew while it was read.
  if (ReadRestOf(fd.get(), kMaxSettingsFileBytes, bytes) != 0) return std::nullopt;
  return bytes;
}

SettingsFileDraft::SettingsFileDraft(const std::string& path, const std::string& bytes)
    : path_(path), target_(path) {
  mode_t mode = NewFileMode();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // A link made by a dotfile manager stays a link.
      std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                       &std::free);
      if (!real) throw SystemFailure(errno, path);
      target_ = real.get();
      if (::stat(target_.c_str(), &st) != 0) throw SystemFailure(errno, path);
    }
    if (!S_ISREG(st.st_mode)) throw Failure(NotRegularReason(st.st_mode), path);
    mode = st.st_mode & 07777;
  }
  const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw SystemFailure(error.value(), path);

  draft_ = (folder / ".Tarnwick.ini.XXXXXX").string();
  Descriptor fd(::mkstemp(draft_.data()));
  if (fd.get() < 0) {
    const int failed = errno;
    draft_.clear();
    throw SystemFailure(failed, path);
  }
  int failed = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
  if (!failed) failed = WriteWhole(fd.get(), bytes);
  if (const int closed = fd.Close(); !failed) failed = closed;
  if (failed) {
    ::unlink(draft_.c_str());
    draft_.clear();
    throw SystemFailure(failed, path);
  }
}

SettingsFileDraft::~SettingsFileDraft() {
  if (!committed_ && !draft_.empty()) ::unlink(draft_.c_str());
}

std::string SettingsFileDraft::Bytes() const {
  Descriptor fd(RetryOnInterrupt([&] { return ::open(draft_.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (fd.get() < 0) throw SystemFailure(errno, path_);
  std::string bytes;
  if (const int failed = ReadRestOf(fd.get(), -1, bytes)) throw SystemFailure(failed, path_);
  return bytes;
}

void SettingsFileDraft::Commit() {
  if (::rename(draft_.c_str(), target_.c_str()) != 0) throw SystemFailure(errno, path_);
  committed_ = true;
}

}  // namespace weftline
