#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/encodings.h"

namespace weftline {

// How files without a UTF-16 or UTF-32 mark are read.
enum class ReadEncoding {
  kAsTheyAre,  // their bytes copied as they are (UTF-8 marks and all)
  kDetect,     // valid UTF-8, else the encoding detected, else the fallback encoding
  kNamed,      // decoded from the encoding `read_encoding` names
};

// How each line the join writes ends.
enum class LineEnd {
  kCrLf,
  kLf,
  kCr,
  // Vertical joins only: each line ends as it ended in its file, and a last line without an end
  // gets none; a line the join makes itself (a banner, the added empty line) ends as a line of
  // the files near it does (FileAppend says which). A horizontal row has no end of its own.
  kKeep,
};

// The bytes of `end`, before any encoding; for kKeep, those of a line the join makes before it
// has read any line end.
inline std::string_view LineEndBytes(LineEnd end) {
  switch (end) {
    case LineEnd::kLf:
      return {"\n", 1};
    case LineEnd::kCr:
      return {"\r", 1};
    case LineEnd::kCrLf:
    case LineEnd::kKeep:
      break;
  }
  return {"\r\n", 2};
}

// The join's choices beyond direction, separator and the two vertical check boxes. Every
// member's default gives the join as it always was, so a user who never opens these options
// gets the same bytes. The window and the command line fill one of these and the engine
// applies it; there is no second join path.
struct JoinOptions {
  // The banner pattern used when a banner is asked for without one.
  static constexpr char kDefaultBannerPattern[] = "==> {name} <==";
  // The output file's default name in the output folder.
  static constexpr char kDefaultOutputName[] = "joined.txt";

  // Vertical: lines left out at the start of every file after the first one that gives a
  // line (a missing or empty file before it takes no header with it), so a header that
  // all the files share appears once. 0 leaves out nothing. A file with fewer lines adds none.
  int skip_lines = 0;
  // Vertical: a line written before each file's lines, made from `banner_pattern`.
  bool banner = false;
  // {name} becomes the file's name, {path} the row's text as listed, {n} the row's number
  // counted from 1; every other character stays as it is.
  std::string banner_pattern = kDefaultBannerPattern;
  // Both directions: the end of every line written, in the code page and in UTF-16 alike;
  // kKeep for vertical joins only (CheckJoinRequest refuses it side by side).
  LineEnd line_end = LineEnd::kCrLf;
  // Horizontal: a file that has run out still gives an empty text and its separator, so every
  // row has as many fields as there are files. Off: later files move left on those rows.
  bool align_columns = false;
  // The output file's name in the output folder: a plain file name (see OutputNameProblem).
  std::string output_name = kDefaultOutputName;
  // Both directions: a file compressed with gzip, bzip2, xz or zstd, known by its first bytes,
  // is read as the text it holds; any other file as it is. Folder imports then take a name
  // with a compression suffix for the extension before it ("log" takes "app.log.gz").
  bool decompress = false;
  // Horizontal: a field that holds the separator, a double quote, a CR or an LF is written in
  // double quotes, each double quote in it doubled, so the rows read as CSV; every row has a
  // field for every file, as with `align_columns`. Needs a separator.
  bool quote_fields = false;
  // Both directions: how files without a UTF-16 or UTF-32 mark are read; with kNamed,
  // `read_encoding` is an encoding's name (FindEncoding). A marked file is decoded by its mark
  // in every mode.
  ReadEncoding read_mode = ReadEncoding::kAsTheyAre;
  std::string read_encoding;
  // With kDetect: the encoding of a file whose encoding detection cannot tell.
  std::string fallback_encoding = std::string(kDefaultFallbackEncoding);
  // Both directions: the encoding the output is written in (FindEncoding; it must be
  // writable), or, when empty, as it always was: UTF-16 after a UTF-16 or UTF-32 file last in
  // the list, the files' own bytes otherwise.
  std::string write_encoding;

  // Horizontal: whether a file that has run out still gives its field.
  bool AlignsColumns() const { return align_columns || quote_fields; }

  bool operator==(const JoinOptions&) const = default;
};

// Why `name` cannot be the output file's name, as a message for the user; nothing when it
// can. A name must not be empty, ".", ".." or hold a "/" (or a NUL).
inline std::optional<std::string> OutputNameProblem(std::string_view name) {
  if (name.empty()) return "The output file name is empty. Please type a file name.";
  if (name == "." || name == "..") {
    return "The output file name \"" + std::string(name) +
           "\" is no file name: \".\" and \"..\" name folders. Please type a file name.";
  }
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return "The output file name \"" + std::string(name) +
           "\" is not a plain file name. Please type a name without \"/\".";
  }
  return std::nullopt;
}

}  // namespace weftline
