#pragma once

#include <string>
#include <string_view>

namespace weftline {

// The text after the last "/"; the whole text without one; empty when the path ends with "/".
std::string FileNameFromPath(std::string_view path);

// The ending that names a compressed file (".gz", ".bz2", ".xz" or ".zst", letter case aside)
// as `name` has it; empty when it has none.
std::string_view CompressionSuffix(std::string_view name);

// Reduces doubled separators in one left-to-right pass over non-overlapping pairs ("///" gives
// "//", "////" gives "//"). A leading run of separators becomes a single "/": POSIX has no
// network-path prefix to keep.
std::string CollapseSeparators(std::string_view path);

// `path` without its trailing "/"s; the root, however many "/" it is written with, stays "/".
std::string WithoutTrailingSeparators(std::string_view path);

// `path` made absolute: unchanged when it is, else `folder`, "/" and the path, with "." and
// ".." steps taken out as the text reads. An absolute path keeps its ".." steps: after a link
// they lead elsewhere than the text says.
std::string AbsolutePathFrom(const std::string& folder, const std::string& path);

// True when the path's modification time can be read. Never fails.
bool PathExists(const std::string& path);

// True when the path names a folder (links followed). Never fails.
bool FolderExists(const std::string& path);

}  // namespace weftline
