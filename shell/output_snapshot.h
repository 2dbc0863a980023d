#pragma once

#include <string>

namespace weftline {

// What is at the output file's name at one moment, to tell whether a stopped join changed it.
struct OutputSnapshot {
  bool exists = false;
  unsigned long long device = 0, inode = 0, size = 0;
  long long modified_ns = 0;

  // The snapshot of `path` now (a link itself, not its target); an empty one when nothing is
  // there or it cannot be looked at.
  static OutputSnapshot Of(const std::string& path);
  bool operator==(const OutputSnapshot&) const = default;
};

}  // namespace weftline
