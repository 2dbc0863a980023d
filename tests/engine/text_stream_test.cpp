/*
 * Tests TextStream reading and writing on files in a temporary directory. Reading cuts lines at CR
 * LF, LF or a lone CR, including where a terminator, a long line or a surrogate pair falls across
 * the 256 KiB read. UTF-16 and UTF-32 are decoded from their marks, with bad units becoming
 * replacement characters. Writing ends lines with CR LF and writes a UTF-16 LE mark only at the
 * start of a file. Most reading cases go through ReadAllLines, which opens the file, calls
 * ReadLine until AtEndOfStream, then closes it.
 */
#include "engine/text_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using namespace std::string_literals;

// Loops on AtEndOfStream before each ReadLine, so an empty file gives no lines and a final
// terminator adds no empty line; `unicode` is passed as OpenTextFile's last argument.
std::vector<std::string> ReadAllLines(const std::string& path, bool unicode = false) {
  TextStream stream = TextStream::OpenTextFile(path, IoMode::kForReading, false, unicode);
  std::vector<std::string> lines;
  while (!stream.AtEndOfStream()) lines.emplace_back(stream.ReadLine());
  stream.Close();
  return lines;
}

TEST(TextStreamReadLine, EndsLinesAtCrLfLfAndCr) {
  // In "a\r\rb" the second CR ends an empty line, while in "a\n\r\nb" the CR LF after the LF
  // counts as one terminator; the last case shows NUL and 0xFF bytes kept as they are.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"x\0y\xFF\n"s, {"x\0y\xFF"s}},
  };
  testing::TempDir dir;
  for (const auto& c : cases) EXPECT_EQ(ReadAllLines(dir.Write("in", c.bytes)), c.lines);
}

TEST(TextStreamReadLine, JoinsCrLfSplitAcrossBufferRefills) {
  // Lines of every length around the 256 KiB buffer edge put a CR LF across it somewhere.
  testing::TempDir dir;
  std::string bytes;
  std::vector<std::string> expected;
  // Runs until the text passes three reads (786432 bytes); lengths cycle from 1 to 97 and
  // terminators go CR LF, CR, LF in turn, so some CR LF pair straddles a read edge.
  for (int i = 0; bytes.size() < 3 * 256 * 1024; ++i) {
    expected.push_back(
        std::string(static_cast<std::size_t>(1 + i % 97), static_cast<char>('a' + i % 26)));
    bytes += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  }
  EXPECT_EQ(ReadAllLines(dir.Write("in", bytes)), expected);
}

TEST(TextStreamReadLine, ReadsACrAtTheBufferEdgeWithWhatFollowsIt) {
  // The stream reads 256 KiB at a time; the first line fills the buffer up to a CR that is its
  // last byte, and what comes after the CR decides what it ends.
  constexpr std::size_t kBuffer = 256 * 1024;
  // 262143 bytes of 'a', so the CR that follows is the last byte of the first read, and the byte
  // deciding what it ends arrives only with the next read.
  const std::string first(kBuffer - 1, 'a');
  struct Case {
    const char* name;
    std::string after_cr;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF in the next read makes one CR LF", "\nb\rc", {first, "b", "c"}},
      {"another character: the CR stood alone", "b\rc", {first, "b", "c"}},
      {"another CR: an empty line", "\rb", {first, "", "b"}},
      {"nothing more: the file's last terminator", "", {first}},
  };
  testing::TempDir dir;
  for (const auto& c : cases)
    EXPECT_EQ(ReadAllLines(dir.Write("in", first + "\r" + c.after_cr)), c.lines) << c.name;
}

TEST(TextStreamReadLine, ReadsCrOnlyAndMixedLinesAcrossManyRefills) {
  // Lines of every length from 0 to 299, ending in CR alone, or in CR LF, LF and CR in turn:
  // their ends fall on every position of the 256 KiB reads.
  testing::TempDir dir;
  for (const bool mixed : {false, true}) {
    std::string bytes;
    std::vector<std::string> expected;
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; bytes.size() < 3 * 256 * 1024; ++i) {
      expected.push_back(
          std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26)));
      bytes += expected.back() + (mixed ? ends[i % 3] : "\r");
    }
    EXPECT_EQ(ReadAllLines(dir.Write("in", bytes)), expected) << (mixed ? "mixed" : "CR only");
  }
}

TEST(TextStreamReadLine, ReadsALineLongerThanTheBuffer) {
  testing::TempDir dir;
  // 700 KiB spans almost three reads, so the line has to be gathered across refills before CR LF
  // ends it.
  const std::string longer(700 * 1024, 'q');
  EXPECT_EQ(ReadAllLines(dir.Write("in", longer + "\r\nend")),
            (std::vector<std::string>{longer, "end"}));
}

TEST(TextStreamReadLine, DecodesUnicodeModeByMark) {
  testing::TempDir dir;
  // FF FE marks little-endian UTF-16, so "x\0" decodes to 'x' and the two units CR and LF form one
  // terminator.
  EXPECT_EQ(ReadAllLines(dir.Write("le", "\xFF\xFEx\0\r\0\n\0y\0"s), true),
            (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ReadAllLines(dir.Write("be", "\xFE\xFF\0x\0\n"s), true),
            (std::vector<std::string>{"x"}));
}

TEST(TextStreamReadLine, ByMarkDecodesOnlyUtf16AndUtf32) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"UTF-16 LE",
       "\xFF\xFE"
       "a\0\r\0\xE9\0"s,
       {"a", "\xC3\xA9"}},
      {"UTF-16 BE", "\xFE\xFF\0a\0\n\0b"s, {"a", "b"}},
      {"UTF-32 LE",
       "\xFF\xFE\0\0"
       "a\0\0\0\n\0\0\0"s,
       {"a"}},
      {"UTF-32 BE", "\0\0\xFE\xFF\0\0\0a"s, {"a"}},
      {"an odd last byte is one replacement",
       "\xFF\xFE"
       "a\0b"s,
       {"a\xEF\xBF\xBD"}},
      {"a lone surrogate is one replacement",
       "\xFF\xFE"
       "\x00\xDC\n\0\x01\xD8"
       "b\0"s,
       {"\xEF\xBF\xBD",
        "\xEF\xBF\xBD"
        "b"}},
      {"a high surrogate last is one replacement", "\xFE\xFF\0a\xD8\x01"s, {"a\xEF\xBF\xBD"}},
      {"UTF-32 surrogate value and a cut last unit",
       "\xFF\xFE\0\0"
       "\x00\xD8\0\0a\0\0\0b\0"s,
       {"\xEF\xBF\xBD"
        "a\xEF\xBF\xBD"}},
      {"UTF-8 mark kept",
       "\xEF\xBB\xBF"
       "a\n",
       {"\xEF\xBB\xBF"
        "a"}},
      {"unmarked bytes kept", "a\0\r\0"s, {"a\0"s, "\0"s}},
      {"too short for a mark", "\xFF", {"\xFF"}},
  };
  // Only UTF-16 and UTF-32 marks switch decoding; a UTF-8 mark stays in the first line, and
  // unmarked "a\0\r\0" splits at the CR into "a\0" and "\0".
  testing::TempDir dir;
  for (const auto& c : cases) {
    TextStream stream = TextStream::OpenTextFileByMark(dir.Write("in", c.bytes));
    std::vector<std::string> lines;
    while (!stream.AtEndOfStream()) lines.emplace_back(stream.ReadLine());
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(TextStreamReadLine, DecodesASurrogatePairCutByARead) {
  // Files of a little over one 256 KiB read, with a pair of UTF-16 surrogates at every even
  // position around the read's end: the two halves meet wherever the read cuts them.
  testing::TempDir dir;
  constexpr std::size_t kBuffer = 256 * 1024;
  // The pair starts at byte `at`, 17 even positions; at kBuffer - 2 the high half ends the first
  // read and the low half opens the next.
  for (std::size_t at = kBuffer - 16; at <= kBuffer + 16; at += 2) {
    std::string bytes = "\xFF\xFE";
    std::string expected;
    while (bytes.size() < at) {
      bytes += "a\0"s;
      expected += 'a';
    }
    // Little-endian units D83D and DE00 make U+1F600, expected as UTF-8 F0 9F 98 80.
    bytes +=
        "\x3D\xD8\x00\xDE"
        "b\0\n\0"s;  // U+1F600, b, LF
    expected +=
        "\xF0\x9F\x98\x80"
        "b";
    EXPECT_EQ(ReadAllLines(dir.Write("in", bytes), true), std::vector<std::string>{expected})
        << "pair at byte " << at;
  }
}

TEST(TextStreamWrite, EndsLinesWithCrLf) {
  testing::TempDir dir;
  const std::string path = dir / "out";
  TextStream out = TextStream::OpenTextFile(path, IoMode::kForWriting, true);
  out.WriteLine("a");
  out.WriteBlankLines(1);
  out.Write("b");
  out.Close();
  // WriteLine and WriteBlankLines(1) each add CR LF, while Write adds nothing, so the file ends
  // with "b".
  EXPECT_EQ(testing::ReadBytes(path), "a\r\n\r\nb");
}

TEST(TextStreamWrite, WritingEmptiesAndAppendingAdds) {
  testing::TempDir dir;
  const std::string path = dir.Write("out", "old content");
  // Opening for writing empties the old content even though nothing is written; each append then
  // adds its line after what is there.
  TextStream::OpenTextFile(path, IoMode::kForWriting, true).Close();
  EXPECT_EQ(testing::ReadBytes(path), "");
  for (const char* text : {"1", "2"}) {
    TextStream out = TextStream::OpenTextFile(path, IoMode::kForAppending, true);
    out.WriteLine(text);
    out.Close();
  }
  EXPECT_EQ(testing::ReadBytes(path), "1\r\n2\r\n");
}

TEST(TextStreamWrite, UnicodeModeWritesAMarkOnlyAtTheStart) {
  testing::TempDir dir;
  const std::string path = dir / "out";
  TextStream first = TextStream::OpenTextFile(path, IoMode::kForWriting, true, true);
  // The UTF-8 bytes for "aé" go out as UTF-16 LE units 61 00 E9 00 after an FF FE mark; the
  // appending stream writes "b" as 62 00 with no second mark.
  first.Write("a\xC3\xA9");
  first.Close();
  TextStream more = TextStream::OpenTextFile(path, IoMode::kForAppending, true, true);
  more.Write("b");
  more.Close();
  EXPECT_EQ(testing::ReadBytes(path),
            "\xFF\xFE"
            "a\0\xE9\0b\0"s);
}

TEST(TextStreamOpen, FailsWithTheSystemsText) {
  testing::TempDir dir;
  try {
    TextStream::OpenTextFile(dir / "missing", IoMode::kForReading);
    FAIL();
  } catch (const std::exception& e) {
    // The exception text is the system's own message for a missing file.
    EXPECT_STREQ(e.what(), "No such file or directory");
  }
  // A path under a missing directory fails even when opened for writing with true as the third
  // argument.
  EXPECT_THROW(TextStream::OpenTextFile(dir / "no/such/out", IoMode::kForWriting, true),
               std::exception);
}

}  // namespace
}  // namespace weftline
