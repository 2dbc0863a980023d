#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"

namespace weftline {

// A saved file list: a text file of paths, one a line, UTF-8, each line ended by LF. The window
// saves and opens it, and weftline-join reads it with --files-from, through the functions here,
// so a list saved in one runs unchanged in the other.

// The extension of a saved list, with its dot. A list file is known by it: a common one such
// as ".list" or ".txt" would claim files that other programs write.
inline constexpr char kPathListExtension[] = ".weftlist";

// The largest list file that is read: a million paths of 60 bytes, ten times the longest list
// anyone has asked to keep. A bound keeps a device or a runaway file from filling the memory.
inline constexpr std::int64_t kMaxPathListBytes = std::int64_t{64} << 20;

// How a list's bytes are split and checked.
struct PathListFormat {
  // What ends a path: LF for a saved list; NUL for the command line's -0 (names of any bytes,
  // as find -print0 gives them: no text check then, a line feed is part of a name).
  char end = '\n';
};

// Thrown for a list whose bytes are not UTF-8 text: names in another encoding can only be
// given NUL-ended (PathListFormat::end), which the command line offers.
class PathListNotText : public Failure {
 public:
  using Failure::Failure;
};

class PathArena;

// The lines of a list whose bytes are `bytes`, as written: empty lines skipped, a CR before the
// LF (a list edited on another system) no part of the path, a UTF-8 mark at the start skipped.
// The arena takes `bytes`' memory. Throws as ParsePathList does.
PathArena ParsePathLines(std::string bytes, const PathListFormat& format = {});

// Paths held in one block: their bytes one after another and where each ends, so that a list
// of millions of paths costs its bytes and 8 bytes a path, not a string object each.
class PathArena {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The bytes of all the paths.
  std::size_t bytes() const { return bytes_.size(); }
  // Path `i`, counted from 0; valid until the next Add.
  std::string_view operator[](std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(from, ends_[i] - from);
  }
  // Path `i`; throws std::out_of_range past the last.
  std::string_view at(std::size_t i) const {
    if (i >= ends_.size()) throw std::out_of_range("no such path");
    return (*this)[i];
  }
  void Add(std::string_view path) {
    bytes_ += path;
    ends_.push_back(bytes_.size());
  }
  // Makes room for `paths` more paths of `bytes` bytes in all, so that adding them does not
  // hold the arena twice while it grows.
  void Reserve(std::size_t paths, std::size_t bytes) {
    bytes_.reserve(bytes_.size() + bytes);
    ends_.reserve(ends_.size() + paths);
  }

 private:
  friend PathArena ParsePathLines(std::string bytes, const PathListFormat& format);
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// A list's lines as written and the folder that its relative lines are taken from (empty: as
// they are).
struct PathListLines {
  PathArena lines;
  std::string folder;

  // Line `i` as a path: made absolute from `folder` when it is relative.
  std::string PathOf(std::size_t i) const;
};

// The paths of a list whose bytes are `bytes`. Empty lines are skipped, a CR before the LF (a
// list edited on another system) is no part of the path, a UTF-8 mark at the start is skipped,
// and a relative path is taken relative to `base_folder` (unchanged when that is empty). Throws
// a Failure without a path for bytes that are no list: a NUL byte, or bytes that are not
// UTF-8 (PathListNotText); the reason names the line.
std::vector<std::string> ParsePathList(std::string_view bytes, const std::string& base_folder,
                                       const PathListFormat& format = {});

// What may be at the list's path besides a regular file.
enum class ListSource {
  // Only a regular file: the window's way, where a pipe or a device must not hold it up.
  kRegularFile,
  // Also a named pipe or a device, read as it comes (up to kMaxPathListBytes): the command
  // line's user names such a list on purpose, as in --files-from <(find ...).
  kAnyButFolder,
};

// Reads the list file at `path` and gives its paths as ParsePathList does, relative paths taken
// from the list file's own folder. Throws a Failure naming `path` when it cannot be read, is a
// folder (or, for kRegularFile, anything but a regular file), is larger than kMaxPathListBytes or
// is no list.
std::vector<std::string> ReadPathListFile(const std::string& path, ListSource source,
                                          const PathListFormat& format = {});

// Reads the list file at `path` as ReadPathListFile does, giving its lines as written and the
// folder of its relative lines: the list file's own, or the current one for a list read from
// a pipe or a device, or named by a descriptor (/dev/fd/N), which has no folder of its own.
PathListLines ReadPathListLines(const std::string& path, ListSource source,
                                const PathListFormat& format = {});

// Reads a list from the open descriptor `fd` (standard input) to its end, its relative paths
// kept as they are; throws a Failure without a path as ReadPathListFile does.
PathListLines ReadPathListFrom(int fd, const PathListFormat& format = {});

// Thrown when a row cannot be stored one per line.
class RowNotStorable : public std::runtime_error {
 public:
  explicit RowNotStorable(std::size_t row)
      : std::runtime_error("row holds a line break"), row_(row) {}
  // The row's number, from 1.
  std::size_t row() const { return row_; }

 private:
  std::size_t row_;
};

// The bytes of a saved list of `rows`: each row made absolute from `current_folder`, then LF.
// Throws RowNotStorable for the first row that holds a line feed or ends with a CR, which
// would not read back as it is.
std::string PathListText(const std::vector<std::string>& rows, const std::string& current_folder);

// Writes `bytes` to `path` as a whole (ReplaceFileWhole), so a failure leaves an earlier list as
// it was. A link at `path` stays a link and its target is replaced, unless another user planted
// it in a shared folder; a file replaced keeps its permissions. Throws a Failure naming `path`,
// the file a link there leads to, or the link that is not followed.
void WritePathListFile(const std::string& path, const std::string& bytes);

// True when `path` names a saved list by its extension.
bool HasPathListExtension(std::string_view path);

// `name` with the list extension added when its file name has no extension of its own.
std::string WithPathListExtension(const std::string& name);

}  // namespace weftline
