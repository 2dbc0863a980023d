#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace weftline {

// A file as the system knows it, whatever names lead to it: its device and inode. Every
// question of whether two names, descriptors or listings are one file is asked through it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  static FileIdentity Of(const struct stat& status) { return {status.st_dev, status.st_ino}; }
  // The file that `path` leads to, its links followed; with `follow_links` false the last name
  // itself, a link there included. Nothing when it cannot be examined. Never fails.
  static std::optional<FileIdentity> OfPath(const std::string& path, bool follow_links = true);
  // The file open at `fd`; nothing when the system cannot tell. Never fails.
  static std::optional<FileIdentity> OfOpen(int fd);

  // True when `path` leads to this file, or its own last name is this file: a link that is
  // itself this file, never followed. Never fails.
  bool IsReachedBy(const std::string& path) const {
    return OfPath(path) == *this || OfPath(path, false) == *this;
  }

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// For sets of identities.
struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 0x9E3779B97F4A7C15u ^
                                      static_cast<std::uint64_t>(id.device));
  }
};

}  // namespace weftline
