#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>

#include "common/file_identity.h"

namespace weftline {

// What a file was when it was looked at: the same file (device and inode), its size, and its
// last change of content and of status. Whoever reads a file and must know that its bytes are
// still the ones it read asks whether the version it saw then equals the version now.
struct FileVersion {
  FileIdentity id;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileVersion Of(const struct stat& st) {
    return {FileIdentity::Of(st), st.st_size, st.st_mtim, st.st_ctim};
  }
  friend bool operator==(const FileVersion& a, const FileVersion& b) {
    auto same = [](const timespec& x, const timespec& y) {
      return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    return a.id == b.id && a.size == b.size && same(a.modified, b.modified) &&
           same(a.changed, b.changed);
  }
};

// The version of the file at `path` itself, a link not followed; nothing when there is none.
inline std::optional<FileVersion> FileVersionAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileVersion::Of(st);
}

}  // namespace weftline
