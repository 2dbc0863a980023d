/*
 * Tests EncodingNoteLines, which turns EncodingNotes into lines for the user. Files read with the
 * fallback encoding come first, in one line; then comes one line per file whose bytes could not be
 * read, and then one per file with characters that cannot be written. The cases show singular and
 * plural wording, bare names or full paths, and a cap on the names shown with "and N more". They
 * also show that one name appears even when the cap is zero. Known encodings are written in their
 * usual spelling and unknown ones as given.
 */
#include "host/encoding_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace weftline {
namespace {

using Lines = std::vector<std::string>;

// Notes holding only fallback-read paths and the fallback's name, WINDOWS-1252 unless given.
EncodingNotes ByFallback(std::vector<std::string> paths, std::string fallback = "WINDOWS-1252") {
  EncodingNotes notes;
  notes.by_fallback = std::move(paths);
  notes.fallback = std::move(fallback);
  return notes;
}

TEST(EncodingNoteLinesTest, FilesReadByDefaultAreNamedInOneLine) {
  const struct {
    const char* name;
    EncodingNotes notes;
    bool names_only;
    std::size_t most_names;
    Lines lines;
  } cases[] = {
      {"none", EncodingNotes{}, true, 3, {}},
      {"one file",
       ByFallback({"/data/a.txt"}),
       true,
       3,
       {"1 file read as Windows-1252 by default: a.txt"}},
      {"by path",
       ByFallback({"/data/a.txt", "b.txt"}),
       false,
       3,
       {"2 files read as Windows-1252 by default: /data/a.txt, b.txt"}},
      {"as many as may be named",
       ByFallback({"/d/a", "/d/b", "/d/c"}),
       true,
       3,
       {"3 files read as Windows-1252 by default: a, b, c"}},
      {"more than may be named",
       ByFallback({"/d/a", "/d/b", "/d/c", "/d/d", "/d/e"}),
       true,
       3,
       {"5 files read as Windows-1252 by default: a, b, c and 2 more"}},
      {"at least one is named",
       ByFallback({"/d/a", "/d/b"}),
       true,
       0,
       {"2 files read as Windows-1252 by default: a and 1 more"}},
      {"another fallback, as people write it",
       ByFallback({"a"}, "SHIFT_JIS"),
       true,
       3,
       {"1 file read as Shift_JIS by default: a"}},
      {"a name the list does not hold, as it is",
       ByFallback({"a"}, "X-UNKNOWN"),
       true,
       3,
       {"1 file read as X-UNKNOWN by default: a"}},
  };
  // SCOPED_TRACE tags any failure with the case's name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodingNoteLines(c.notes, c.names_only, c.most_names), c.lines);
  }
}

TEST(EncodingNoteLinesTest, BytesNotReadAndCharactersNotWrittenAreCountedPerFile) {
  EncodingNotes notes;
  // Each entry gives a path, an encoding and a count; a count of 1 takes the singular "byte" or
  // "character".
  notes.unwritable = {{"/w/notes.txt", "WINDOWS-1252", 12}, {"/w/one.txt", "KOI8-R", 1}};
  notes.unreadable = {{"/w/a.txt", "SHIFT_JIS", 2}, {"/w/b.txt", "WINDOWS-1251", 1}};
  notes.by_fallback = {"/w/c.txt"};
  notes.fallback = "WINDOWS-1250";
  // The files read by default first, then what could not be read, then what cannot be written.
  EXPECT_EQ(EncodingNoteLines(notes, true),
            (Lines{"1 file read as Windows-1250 by default: c.txt",
                   "2 bytes in a.txt could not be read as Shift_JIS",
                   "1 byte in b.txt could not be read as Windows-1251",
                   "12 characters of notes.txt cannot be written in Windows-1252; written as ?",
                   "1 character of one.txt cannot be written in KOI8-R; written as ?"}));
  // Without names_only the full path stays in the line.
  EXPECT_EQ(EncodingNoteLines(notes, false)[1],
            "2 bytes in /w/a.txt could not be read as Shift_JIS");
  // Any filled list makes the notes non-empty, while default notes are empty.
  EXPECT_FALSE(notes.empty());
  EXPECT_TRUE(EncodingNotes{}.empty());
}

}  // namespace
}  // namespace weftline
