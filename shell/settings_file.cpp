#include "shell/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/failure.h"
#include "common/file_replacement.h"
#include "common/system_calls.h"

namespace weftline {

SettingsFileState InspectSettingsFile(const std::string& path) {
  using Kind = SettingsFileState::Kind;
  SettingsFileState state;
  try {
    FindReplacedFile(path);
  } catch (const LinkNotFollowed& refused) {
    // Whoever planted it would choose what is read, and which file a write replaces.
    state.kind = Kind::kOther;
    state.reason = refused.reason();
    return state;
  } catch (const Failure&) {
    // Looked at again below, for a reason in the words that the window shows.
  }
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
  FileHandle fd(RetryOnInterrupt(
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

}  // namespace weftline
