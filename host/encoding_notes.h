#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a join tells about the encodings it read and wrote: how each file was read, the bytes
// it could not read and the characters it could not write. The engine fills these in; the
// window and the command line word them with EncodingNoteLines.
namespace weftline {

// How the encoding a file is read in was decided.
enum class EncodingDecision {
  kAsItIs,     // not decoded: its bytes are copied as they are
  kMark,       // by its UTF-8, UTF-16 or UTF-32 mark
  kValidUtf8,  // its start is valid UTF-8
  kDetected,   // detected from its start
  kFallback,   // detection could not tell: the fallback encoding
  kNamed,      // the encoding the user named
};

// How one file of a join is read.
struct FileReading {
  std::string path;      // the row's text
  std::string encoding;  // the encoding's name (Encoding::name); empty for kAsItIs
  EncodingDecision decision = EncodingDecision::kAsItIs;

  bool operator==(const FileReading&) const = default;
};

struct EncodingNotes {
  // A file and how many of its bytes or characters; `encoding` names the encoding concerned.
  struct Count {
    std::string path;
    std::string encoding;
    std::uint64_t count = 0;

    bool operator==(const Count&) const = default;
  };
  // Bytes that became U+FFFD because they are not valid in the encoding the file was read in.
  std::vector<Count> unreadable;
  // Characters written as "?" because the output's encoding cannot hold them.
  std::vector<Count> unwritable;
  // Files read in the fallback encoding `fallback` because detection could not tell theirs.
  std::vector<std::string> by_fallback;
  std::string fallback;

  bool empty() const { return unreadable.empty() && unwritable.empty() && by_fallback.empty(); }
  bool operator==(const EncodingNotes&) const = default;
};

// The notes as sentences, one a line: "3 files read as Windows-1252 by default: a.txt, b.txt,
// c.txt", "2 bytes in a.txt could not be read as Shift_JIS", "12 characters of notes.txt cannot
// be written in Windows-1252; written as ?". Files are named by their file name when
// `names_only`, else by their path; a list of files names at most `most_names` of them and
// says how many more there are.
std::vector<std::string> EncodingNoteLines(const EncodingNotes& notes, bool names_only,
                                           std::size_t most_names = 3);

}  // namespace weftline
