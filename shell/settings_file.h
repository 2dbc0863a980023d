#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace weftline {

// The settings file is read whole and replaced whole. Its size is bounded so that a damaged or
// planted file cannot stall the window at start-up or at every keystroke: a file larger than
// this is taken for damaged, read as empty, and replaced by the next write. Our own file holds
// a few hundred bytes.
inline constexpr std::int64_t kMaxSettingsFileBytes = 1 << 20;

// What the settings file's path holds, links followed.
struct SettingsFileState {
  enum class Kind {
    kAbsent,     // nothing (also: a folder on the way is missing or is a file)
    kRegular,    // a regular file of at most kMaxSettingsFileBytes
    kOversized,  // a regular file larger than that: damaged
    kOther,      // a folder, pipe, device, socket or a link to nothing: never read or written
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

// A new version of the settings file at `path`, made beside the file it replaces under a
// temporary name and put in its place at once by Commit(), so a reader never sees half a file.
// A link at `path` is kept and its target replaced, but only when the target is a regular file:
// never a device or a pipe it may lead to. Dropped uncommitted, the draft is removed.
class SettingsFileDraft {
 public:
  // Makes the draft holding `bytes`, with the mode of the file it replaces, and the missing
  // folders. Throws Failure with the system's reason about `path`.
  SettingsFileDraft(const std::string& path, const std::string& bytes);
  ~SettingsFileDraft();
  SettingsFileDraft(const SettingsFileDraft&) = delete;
  SettingsFileDraft& operator=(const SettingsFileDraft&) = delete;

  // Where the draft lies until it is committed.
  const std::string& draft_path() const { return draft_; }
  // What the draft holds now. Throws Failure about `path`.
  std::string Bytes() const;
  // Puts the draft in the place of the file. Throws Failure about `path`.
  void Commit();

 private:
  std::string path_;
  std::string target_;
  std::string draft_;
  bool committed_ = false;
};

}  // namespace weftline
