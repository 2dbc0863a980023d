/*
 * Tests LineReader and LineWriter. ReadAllLines calls ReadLine on a decoding reader until AtEnd,
 * as the vertical join reads its files. The reader tests cover CR LF, LF and lone CR ends,
 * including terminators split across the 256 KiB reads and lines longer than one read. They also
 * cover decoding UTF-16 and UTF-32 by byte order mark into UTF-8, with a replacement character for
 * each broken unit. The writer tests check the chosen line end and UTF-16 output with its mark,
 * and a final test checks the error text when Open fails.
 */
#include "engine/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "engine/line_writer.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using namespace std::string_literals;

// The lines as the vertical join reads them.
std::vector<std::string> ReadAllLines(const std::string& path) {
  LineReader reader = LineReader::Open(path, LineCut::kDecoded);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  return lines;
}

TEST(LineReaderReadLine, EndsLinesAtCrLfLfAndCr) {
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

TEST(LineReaderReadLine, JoinsCrLfSplitAcrossBufferRefills) {
  // Lines of every length around the 256 KiB buffer edge put a CR LF across it somewhere.
  testing::TempDir dir;
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; bytes.size() < 3 * 256 * 1024; ++i) {
    expected.push_back(
        std::string(static_cast<std::size_t>(1 + i % 97), static_cast<char>('a' + i % 26)));
    // Lengths cycle from 1 to 97 and terminators rotate through CR LF, CR and LF. For example, i =
    // 0 gives "a\r\n", i = 1 gives "bb\r" and i = 2 gives "ccc\n". The loop runs to three reads'
    // worth of bytes.
    bytes += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  }
  EXPECT_EQ(ReadAllLines(dir.Write("in", bytes)), expected);
}

TEST(LineReaderReadLine, ReadsACrAtTheBufferEdgeWithWhatFollowsIt) {
  // The stream reads 256 KiB at a time; the first line fills the buffer up to a CR that is its
  // last byte, and what comes after the CR decides what it ends.
  constexpr std::size_t kBuffer = 256 * 1024;
  // One byte short of the buffer, so the CR that follows is the read's last byte.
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

TEST(LineReaderReadLine, ReadsCrOnlyAndMixedLinesAcrossManyRefills) {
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
      // Lengths from 0 to 299 include empty lines, which CR-only files turn into runs of lone CRs.
      bytes += expected.back() + (mixed ? ends[i % 3] : "\r");
    }
    EXPECT_EQ(ReadAllLines(dir.Write("in", bytes)), expected) << (mixed ? "mixed" : "CR only");
  }
}

TEST(LineReaderReadLine, ReadsALineLongerThanTheBuffer) {
  testing::TempDir dir;
  // 700 KiB is nearly three reads, so the line is assembled across refills.
  const std::string longer(700 * 1024, 'q');
  EXPECT_EQ(ReadAllLines(dir.Write("in", longer + "\r\nend")),
            (std::vector<std::string>{longer, "end"}));
}

TEST(LineReaderReadLine, DecodesUtf16ByItsMarkInEitherOrder) {
  testing::TempDir dir;
  // After the mark, x, CR LF and y are 16-bit units, and the CR LF makes one break.
  EXPECT_EQ(ReadAllLines(dir.Write("le", "\xFF\xFEx\0\r\0\n\0y\0"s)),
            (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ReadAllLines(dir.Write("be", "\xFE\xFF\0x\0\n"s)), (std::vector<std::string>{"x"}));
}

TEST(LineReaderReadLine, ByMarkDecodesOnlyUtf16AndUtf32) {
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
  testing::TempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAllLines(dir.Write("in", c.bytes)), c.lines) << c.name;
  }
}

TEST(LineReaderReadLine, DecodesASurrogatePairCutByARead) {
  // Files of a little over one 256 KiB read, with a pair of UTF-16 surrogates at every even
  // position around the read's end: the two halves meet wherever the read cuts them.
  testing::TempDir dir;
  constexpr std::size_t kBuffer = 256 * 1024;
  // The pair's first byte moves in 2-byte steps from 16 before the read's end to 16 after it, so
  // some positions split the pair across two reads.
  for (std::size_t at = kBuffer - 16; at <= kBuffer + 16; at += 2) {
    std::string bytes = "\xFF\xFE";
    std::string expected;
    // The size starts at 2 (the mark) and grows by 2, so it stops exactly at the even `at`.
    while (bytes.size() < at) {
      bytes += "a\0"s;
      expected += 'a';
    }
    bytes +=
        "\x3D\xD8\x00\xDE"
        "b\0\n\0"s;  // U+1F600, b, LF
    expected +=
        "\xF0\x9F\x98\x80"
        "b";
    EXPECT_EQ(ReadAllLines(dir.Write("in", bytes)), std::vector<std::string>{expected})
        << "pair at byte " << at;
  }
}

TEST(LineWriter, EndsLinesWithTheChosenEnd) {
  testing::TempDir dir;
  for (const auto& [end, expected] :
       {std::pair{LineEnd::kCrLf, "a\r\n\r\nb"}, std::pair{LineEnd::kLf, "a\n\nb"}}) {
    const std::string path = dir / "out";
    LineWriter out(OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC), end);
    out.WriteLine("a");
    // An empty line writes only the terminator, and Write adds none, so the output ends at "b".
    out.WriteLine({});
    out.Write("b");
    out.Close();
    EXPECT_EQ(testing::ReadBytes(path), expected);
  }
}

TEST(LineWriter, UnicodeWritesTheMarkFirstAndEveryLineInUtf16) {
  testing::TempDir dir;
  const std::string path = dir / "out";
  LineWriter out(OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC), LineEnd::kCrLf, true);
  out.Write("a\xC3\xA9");
  out.WriteLine("b");
  out.Close();
  // The mark comes first, then each character and the CR LF as one 16-bit little-endian unit; é
  // becomes "\xE9\0".
  EXPECT_EQ(testing::ReadBytes(path),
            "\xFF\xFE"
            "a\0\xE9\0b\0\r\0\n\0"s);
}

TEST(LineReaderOpen, FailsWithTheSystemsText) {
  testing::TempDir dir;
  try {
    LineReader::Open(dir / "missing", LineCut::kDecoded);
    FAIL();
  } catch (const std::exception& e) {
    // The message is the system's error text alone, without the path.
    EXPECT_STREQ(e.what(), "No such file or directory");
  }
}

}  // namespace
}  // namespace weftline
