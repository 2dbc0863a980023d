#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace weftline {

// The settings file is read whole and replaced whole (ReplaceFileWhole). Its size is bounded so
// that a damaged or planted file cannot stall the window at start-up or at every keystroke: a file
// larger than this is taken for damaged, read as empty, and replaced by the next write. Our own
// file holds a few hundred bytes.
inline constexpr std::int64_t kMaxSettingsFileBytes = 1 << 20;

// What the settings file's path holds, links followed.
struct SettingsFileState {
  enum class Kind {
    kAbsent,     // nothing (also: a folder on the way is missing or is a file)
    kRegular,    // a regular file of at most kMaxSettingsFileBytes
    kOversized,  // a regular file larger than that: damaged
    kOther,      // a folder, pipe, device, socket, a link to nothing, or a link that another
                 // user planted in a shared folder (MayFollowLink): never read or written
  };
  Kind kind = Kind::kAbsent;
  // For kOther: why it cannot be used, in the system's words ("Is a directory").
  std::string reason;
};

// Looks at `path` without opening it.
SettingsFileState InspectSettingsFile(const std::string& path);

// The bytes of the regular file at `path`, read without blocking on a pipe or a device; nothing
// when it is absent, not a regular file, larger than kMaxSettingsFileBytes or unreadable.
std::optional<std::string> ReadSettingsFile(const std::string& path);

}  // namespace weftline
