/*
 * Turns EncodingNotes into display sentences, in a fixed order: one line listing the files read in
 * the fallback encoding, then one line for each unreadable-bytes count, then one for each
 * unwritable-characters count. Encoding names go through Shown, and file names through the
 * `names_only` choice.
 */
#include "host/encoding_notes.h"

#include <algorithm>

#include "common/encodings.h"
#include "common/paths.h"

namespace weftline {
namespace {

// How notes name `encoding`: as people write it.
std::string Shown(const std::string& encoding) {
  // An encoding name that FindEncoding does not know is shown exactly as stored.
  const Encoding* known = FindEncoding(encoding);
  return known ? std::string(known->shown) : encoding;
}

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  // Plural(1, "file", "files") gives "1 file"; a count of 0 or 2 takes the plural.
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> EncodingNoteLines(const EncodingNotes& notes, bool names_only,
                                           std::size_t most_names) {
  const auto name = [&](const std::string& path) {
    return names_only ? FileNameFromPath(path) : path;
  };
  std::vector<std::string> lines;
  if (!notes.by_fallback.empty()) {
    std::string line = Plural(notes.by_fallback.size(), "file", "files") + " read as " +
                       Shown(notes.fallback) + " by default: ";
    // A `most_names` of 0 is raised to 1, so the line always names at least one file. For example,
    // five files with `most_names` 3 name three and end with "and 2 more".
    const std::size_t named =
        std::min(notes.by_fallback.size(), std::max<std::size_t>(most_names, 1));
    for (std::size_t i = 0; i < named; ++i)
      line += (i > 0 ? ", " : "") + name(notes.by_fallback[i]);
    if (named < notes.by_fallback.size())
      line += " and " + std::to_string(notes.by_fallback.size() - named) + " more";
    lines.push_back(std::move(line));
  }
  for (const EncodingNotes::Count& unread : notes.unreadable) {
    lines.push_back(Plural(unread.count, "byte", "bytes") + " in " + name(unread.path) +
                    " could not be read as " + Shown(unread.encoding));
  }
  for (const EncodingNotes::Count& unwritten : notes.unwritable) {
    lines.push_back(Plural(unwritten.count, "character", "characters") + " of " +
                    name(unwritten.path) + " cannot be written in " + Shown(unwritten.encoding) +
                    "; written as ?");
  }
  return lines;
}

}  // namespace weftline
