#include "engine/text_file_reader.h"

#include <gtest/gtest.h>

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

TEST(SplitToLines, CutsOnlyAtCrLf) {
  EXPECT_EQ(Lines(SplitToLines("")), (std::vector<std::string>{""}));
  EXPECT_EQ(Lines(SplitToLines("a\r\n")), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(Lines(SplitToLines("a\rb\nc\r\r\nd")), (std::vector<std::string>{"a\rb\nc\r", "d"}));
}

}  // namespace
}  // namespace weftline
