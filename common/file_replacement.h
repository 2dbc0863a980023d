#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/system_calls.h"

// Replacing a small file whole (a saved list, the settings file): one way for every writer, so
// the rule about links and the lock are written once.
namespace weftline {

// True when `user` may follow the link whose status is `link`, in the folder whose status is
// `folder`. In a sticky folder that everyone may write to (/tmp, a shared drop folder) anyone
// can plant a link at a name the user is about to write, and so choose which of the user's files
// a save replaces: only a link of the user's own or of the folder's owner (who could replace
// anything there anyway) is followed there.
bool MayFollowLink(const struct stat& link, const struct stat& folder, uid_t user);

// Thrown for a link that MayFollowLink refuses, naming the link.
class LinkNotFollowed : public Failure {
 public:
  explicit LinkNotFollowed(const std::string& link)
      : Failure("Is a link that another user made in a shared folder; it is not followed", link) {}
};

// The file that replacing a path replaces.
struct ReplacedFile {
  // The path given, or where the links at its last name lead (from the real folder it lies in).
  std::string path;
  // True when a link at the path given was followed.
  bool through_link = false;
  // True when a regular file is there now; false when the replacement makes a new one.
  bool exists = false;
};

// Where a replacement of `path` lands: the links at its last name are followed as MayFollowLink
// allows. Throws LinkNotFollowed for a link that may not be followed, or a Failure naming `path`
// with the system's reason when no file can be there: a missing folder, a folder or a device there
// (its reason followed by `not_what`, as NotRegularReason words it), a link that leads nowhere.
ReplacedFile FindReplacedFile(const std::string& path, std::string_view not_what = {});

// Replaces the file at `path` (FindReplacedFile) with `bytes`: a draft beside it is written,
// flushed to the disk, and renamed into its place, so a reader or a crash finds the old file or
// the new one, never a part. A file replaced keeps its permissions; a new one gets `new_mode`
// less the user's file creation mask. Throws a Failure as FindReplacedFile does, or with the
// system's reason about `path`; the draft is gone then and the old file as it was.
void ReplaceFileWhole(const std::string& path, std::string_view bytes, mode_t new_mode = 0666,
                      std::string_view not_what = {});

// The lock that serializes the replacements of one file by the processes of one user, held
// while it lives: an exclusive lock on a lock file of the user's own, mode 0600, so that no other
// account can take it. The lock file lies beside the file (".NAME.lock"); where that is not the
// user's or cannot be made, in $XDG_RUNTIME_DIR. Every writer takes it before it reads the file
// it is about to replace, and keeps it past the rename.
class ReplacementLock {
 public:
  // Waits until no other process holds the lock of `path`, then holds it. Throws a Failure about
  // `path` when no lock file can be had: the system's reason why none can be made beside it, or
  // that the one there is not the user's.
  explicit ReplacementLock(const std::string& path);
  ReplacementLock(const ReplacementLock&) = delete;
  ReplacementLock& operator=(const ReplacementLock&) = delete;

  // The lock file held.
  const std::string& lock_path() const { return lock_path_; }

 private:
  std::string lock_path_;
  FileHandle fd_;
};

}  // namespace weftline
