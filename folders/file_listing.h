#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "folders/walk_root.h"
#include "host/pacer.h"

namespace weftline {

// True when `path` can be opened for reading and is a regular file (links followed). Folders,
// FIFOs, sockets, devices, missing and unreadable files give false; only a regular file is ever
// opened, so a FIFO or device is never touched. Never blocks and never throws.
bool CanOpenFile(const std::string& path);

// True when `name` matches the wildcard `pattern`: "*" any run of characters, "?" one
// character, ASCII letters regardless of case; "*.*" matches every name, also one without a
// dot.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// A listing pattern (see MatchesPattern) as a folder import applies it. With `compressed_too`, a
// name that ends in a compression suffix (CompressionSuffix) matches when the name without it
// does: "*.log" then takes "app.log.gz" as well as "app.log".
struct NamePattern {
  NamePattern(const char* pattern) : text(pattern) {}
  NamePattern(std::string_view pattern, bool also_compressed = false)
      : text(pattern), compressed_too(also_compressed) {}
  NamePattern(const std::string& pattern) : text(pattern) {}

  std::string_view text;
  bool compressed_too = false;
};

// True when `name` matches `pattern`, its compression suffix aside where the pattern says so.
bool MatchesNamePattern(std::string_view name, const NamePattern& pattern);

// The names of the files in `folder` (with or without a trailing "/") that match `pattern` and
// that CanOpenFile accepts, found without opening any of them (each entry's type is decided,
// then its read permission checked), in natural name order (CompareNaturally), hidden files
// included, every name as its bytes are. With `root`, the folder belongs to a walk from it: a
// link to a file outside it is told to `notes` and left out, and so is the whole folder when
// it no longer lies inside. Index 0 holds the empty text and the names follow from index 1, so
// a result without names has the single element 0. Yields to `pacer`, when given, as it reads
// the folder's entries; a stop asked for there gives no names. Throws Failure with the
// system's text when the folder cannot be listed.
std::vector<std::string> ListFilesInFolder(std::string_view folder, const NamePattern& pattern,
                                           Pacer* pacer = nullptr, const WalkRoot* root = nullptr,
                                           WalkNotes* notes = nullptr);

}  // namespace weftline
