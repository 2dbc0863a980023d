#include "engine/text_file_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "common/failure.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using namespace std::string_literals;

std::vector<std::string> Lines(const LineArray& array) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < array.size(); ++i) out.emplace_back(array[i]);
  return out;
}

TEST(ReadFileLines, CountsLinesByMarkAndReader) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    bool unicode_flag;
    bool utf8_flag;
  } cases[] = {
      {"empty file", "", {""}, false, false},
      {"plain with final CR LF", "a\r\nb\r\n", {"a", "b"}, false, false},
      {"plain without final terminator", "a\r\nb", {"a", "b"}, false, false},
      {"UTF-8 mark, final CR LF",
       "\xEF\xBB\xBF"
       "a\r\nb\r\n",
       {"a", "b", ""},
       false,
       true},
      {"UTF-8 mark, no final CR LF",
       "\xEF\xBB\xBF"
       "a\r\nb",
       {"a", "b"},
       false,
       true},
      {"UTF-8 mark only", "\xEF\xBB\xBF", {""}, false, true},
      {"UTF-8 mark, lone LFs stay inside",
       "\xEF\xBB\xBF"
       "a\nb\n",
       {"a\nb\n"},
       false,
       true},
      {"UTF-8 mark, invalid byte",
       "\xEF\xBB\xBF"
       "a\xFF",
       {"a\xEF\xBF\xBD"},
       false,
       true},
      {"two bytes FF FE", "\xFF\xFE", {""}, true, false},
      {"two bytes EF BB", "\xEF\xBB", {"\xEF\xBB"}, false, false},
      {"UTF-16 LE", "\xFF\xFEq\0\r\0\n\0r\0\r\0\n\0"s, {"q", "r"}, true, false},
      {"UTF-16 BE", "\xFE\xFF\0q\0\n\0r"s, {"q", "r"}, true, false},
      {"UTF-32 LE", "\xFF\xFE\0\0q\0\0\0"s, {"q"}, true, false},
      {"UTF-32 BE", "\0\0\xFE\xFF\0\0\0q"s, {"q"}, true, false},
      {"NUL and invalid UTF-8 kept", "a\0\xFE\xC0\nb"s, {"a\0\xFE\xC0"s, "b"}, false, false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    TextFileReader reader;
    const LineArray lines = reader.ReadFileLines(dir.Write("in", c.bytes));
    EXPECT_EQ(Lines(lines), c.lines) << c.name;
    EXPECT_EQ(reader.UnicodeFlag(), c.unicode_flag) << c.name;
    EXPECT_EQ(reader.UTF8Flag(), c.utf8_flag) << c.name;
  }
}

TEST(ReadFileLines, CutsLikeTheStreamReader) {
  // The whole-file reader must agree with ReadLine on every terminator mix.
  testing::TempDir dir;
  const std::string bytes = "a\r\n\rb\n\n\r\r\nc\r";
  TextFileReader reader;
  EXPECT_EQ(Lines(reader.ReadFileLines(dir.Write("in", bytes))),
            (std::vector<std::string>{"a", "", "b", "", "", "", "c"}));
}

TEST(ReadFileLines, CutsLongCrOnlyAndMixedFiles) {
  // Lines of every length from 0 to 99 put the line ends at every offset of the search's steps.
  testing::TempDir dir;
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (const bool mixed : {false, true}) {
    std::string bytes;
    std::vector<std::string> expected;
    for (int i = 0; i < 20000; ++i) {
      expected.push_back(
          std::string(static_cast<std::size_t>(i % 100), static_cast<char>('a' + i % 26)));
      bytes += expected.back() + (mixed ? ends[i % 3] : "\r");
    }
    TextFileReader reader;
    EXPECT_EQ(Lines(reader.ReadFileLines(dir.Write("in", bytes))), expected)
        << (mixed ? "mixed" : "CR only");
  }
}

TEST(ReadFileLines, KeepsEveryLineOfALongFile) {
  // Enough lines that the bookkeeping outgrows the heap and moves into its own mapping.
  testing::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += std::to_string(i) + "\n";
  TextFileReader reader;
  const LineArray lines = reader.ReadFileLines(dir.Write("in", bytes));
  ASSERT_EQ(lines.size(), 300000u);
  for (std::size_t i = 0; i < lines.size(); i += 997) EXPECT_EQ(lines[i], std::to_string(i));
  EXPECT_EQ(lines[299999], "299999");
}

TEST(ReadFileLines, FailsForAMissingFile) {
  testing::TempDir dir;
  TextFileReader reader;
  EXPECT_THROW(reader.ReadFileLines(dir / "missing"), std::exception);
}

TEST(LineArrayCopy, CutsOnlyAtCrLf) {
  EXPECT_EQ(Lines(LineArray::CopyFrom("", LineCut::kCrLf)), (std::vector<std::string>{""}));
  EXPECT_EQ(Lines(LineArray::CopyFrom("a\r\n", LineCut::kCrLf)),
            (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(Lines(LineArray::CopyFrom("a\rb\nc\r\r\nd", LineCut::kCrLf)),
            (std::vector<std::string>{"a\rb\nc\r", "d"}));
}

// Every line that a LineReader over `path` gives, read through `buffer_size` bytes.
std::vector<std::string> StreamedLines(const std::string& path, LineCut cut,
                                       std::size_t buffer_size) {
  LineReader stream = LineReader::Open(path, cut, buffer_size);
  std::vector<std::string> out;
  while (std::optional<std::string_view> line = stream.Next()) out.emplace_back(*line);
  return out;
}

// Counts the lines of `path` and reads them one by one, and expects both to agree with
// ReadFileLines and its flags.
void ExpectStreamAgrees(const std::string& path, std::size_t buffer_size, const std::string& name) {
  TextFileReader whole;
  const std::vector<std::string> expected = Lines(whole.ReadFileLines(path));
  TextFileReader counting;
  const LineCut cut = counting.DetectLineCut(path);
  EXPECT_EQ(counting.UnicodeFlag(), whole.UnicodeFlag()) << name;
  EXPECT_EQ(counting.UTF8Flag(), whole.UTF8Flag()) << name;
  EXPECT_EQ(counting.CountFileLines(path, cut), expected.size()) << name;
  for (const std::size_t read_size : {std::size_t{16}, std::size_t{40}, std::size_t{65536}}) {
    EXPECT_EQ(LineReader::Open(path, cut, read_size).CountLines(), expected.size())
        << name << ", counted " << read_size << " bytes at a time";
  }
  EXPECT_EQ(StreamedLines(path, cut, buffer_size), expected) << name;
}

TEST(LineReader, CountsAndCutsLikeReadFileLines) {
  // Random texts over the bytes that matter to cutting and decoding, after each mark or none,
  // read through buffers of 16 bytes: line ends, CR LF pairs, surrogates and cut units fall on
  // every buffer edge, and on every edge of the counting's 16-byte steps.
  const std::string marks[] = {"",
                               "\xEF\xBB\xBF",
                               "\xFF\xFE",
                               "\xFE\xFF",
                               std::string("\xFF\xFE\0\0", 4),
                               std::string("\0\0\xFE\xFF", 4)};
  const std::string alphabet("ab\r\n\r\n\0\xD8\xDC\xFF\xFE\xEF\xBB\xBF\xC3\xA9", 16);
  std::mt19937 random(13);
  testing::TempDir dir;
  for (int round = 0; round < 600; ++round) {
    std::string bytes = marks[round % std::size(marks)];
    const std::size_t length = random() % 120;
    for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    ExpectStreamAgrees(dir.Write("in", bytes), 16, "round " + std::to_string(round));
  }
}

TEST(LineReader, KeepsTheFixedCases) {
  // The edge cases of the whole-file reader, a line longer than the buffer among them.
  const std::string cases[] = {"",
                               "a\r\nb\r\n",
                               "\xEF\xBB\xBF",
                               "\xEF\xBB",
                               "\xEF\xBB\xBF\r\n",
                               "\xEF\xBB\xBF\xFF\r\n\xC3",
                               "\xFF\xFE",
                               "a\r",
                               "\r",
                               "\n\n",
                               std::string(1000, 'x') + "\r\n" + std::string(70, 'y') + "\r",
                               "\xEF\xBB\xBF" + std::string(1000, 'z') + "\r\n"};
  testing::TempDir dir;
  for (const std::string& bytes : cases)
    ExpectStreamAgrees(dir.Write("in", bytes), 16, "\"" + bytes.substr(0, 20) + "\"");
}

// `text` (code points) encoded as UTF-16 or UTF-32 in the byte order asked for, with its mark.
std::string EncodeMarked(const std::u32string& text, bool utf32, bool big_endian) {
  std::string out;
  auto unit = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (big_endian ? bytes - 1 - i : i);
      out += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  unit(0xFEFF, utf32 ? 4 : 2);
  for (const char32_t c : text) {
    if (utf32) {
      unit(c, 4);
    } else if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10), 2);
      unit(0xDC00 + ((c - 0x10000) & 0x3FF), 2);
    } else {
      unit(c, 2);
    }
  }
  return out;
}

TEST(LineReader, DecodesAMarkedFileAcrossItsBufferEdges) {
  // Over 256 KiB of units a read: three quarters of a megabyte of lines with characters of
  // every width, pairs of surrogates and a lone one, and every kind of line end, so that units,
  // pairs and CR LF fall across the decoder's buffer edges.
  std::u32string text;
  const char32_t chars[] = {U'a', U'\u00E9', U'\u20AC', U'\U0001F600', 0xD800, U'z'};
  const char32_t* const ends[] = {U"\r\n", U"\n", U"\r"};
  std::mt19937 random(7);
  while (text.size() < 200000) {
    const std::size_t length = random() % 90;
    for (std::size_t i = 0; i < length; ++i) text += chars[random() % std::size(chars)];
    text += ends[random() % 3];
  }
  testing::TempDir dir;
  for (const bool utf32 : {false, true}) {
    for (const bool big_endian : {false, true}) {
      const std::string path = dir.Write("in", EncodeMarked(text, utf32, big_endian));
      ExpectStreamAgrees(path, 16,
                         std::string(utf32 ? "UTF-32" : "UTF-16") + (big_endian ? " BE" : " LE"));
    }
  }
}

TEST(LineReader, AFileShorterThanItsLeastSizeFailsWhereItEndsBeforeTheLineCutThere) {
  const struct {
    const char* name;
    LineCut cut;
    std::string bytes;
    std::vector<std::string> before_the_end;
  } cases[] = {
      {"bytes as they are", LineCut::kStream, "a\nb\ncut", {"a", "b"}},
      {"UTF-8 after its mark",
       LineCut::kCrLf,
       "\xEF\xBB\xBF"
       "a\r\nb\r\ncut",
       {"a", "b"}},
      {"UTF-16 after its mark",
       LineCut::kDecoded,
       "\xFF\xFE"
       "a\0\n\0b\0\n\0c\0"s,
       {"a", "b"}},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("in", c.bytes);
    // At its size, the file gives every line.
    LineReader whole = LineReader::Open(path, c.cut, 4, c.bytes.size());
    std::size_t lines = 0;
    while (whole.Next()) ++lines;
    EXPECT_EQ(lines, c.before_the_end.size() + 1) << c.name;
    // One byte short of what it should hold, it fails where its end is read.
    LineReader stream = LineReader::Open(path, c.cut, 4, c.bytes.size() + 1);
    std::vector<std::string> given;
    try {
      while (std::optional<std::string_view> line = stream.Next()) given.emplace_back(*line);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kChangedWhileJoined) << c.name;
      EXPECT_EQ(failure.reason(), "Changed while it was being joined") << c.name;
    }
    EXPECT_EQ(given, c.before_the_end) << c.name;
  }
}

TEST(LineReader, FailsForAMissingFile) {
  testing::TempDir dir;
  EXPECT_THROW(LineReader::Open(dir / "missing", LineCut::kStream, 4096), std::exception);
  EXPECT_THROW(LineReader::Open(dir / "missing", LineCut::kDecoded, 4096), std::exception);
}

}  // namespace
}  // namespace weftline
