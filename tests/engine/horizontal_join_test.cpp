#include "engine/horizontal_join.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

using namespace std::string_literals;

// Runs the horizontal join over `inputs` (written to files in order) and returns the output.
std::string JoinSideBySide(const std::vector<std::string>& inputs,
                           std::optional<std::string> separator,
                           testing::TestWindow* seen = nullptr) {
  testing::TempDir dir;
  testing::TestWindow own;
  testing::TestWindow& window = seen ? *seen : own;
  window.separator = std::move(separator);
  for (std::size_t i = 0; i < inputs.size(); ++i)
    window.rows.push_back(dir.Write("f" + std::to_string(i + 1) + ".txt", inputs[i]));
  ErrorTrap trap(window, procedure::kPushButton8Click);
  trap.At(146);
  Pacer pacer(window);
  JoinFilesHorizontal(dir / "joined.txt", window, trap, pacer);
  return testing::ReadBytes(dir / "joined.txt");
}

TEST(JoinFilesHorizontal, PutsLinesSideBySide) {
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    std::optional<std::string> separator;
    std::string expected;
  } cases[] = {
      {"comma", {"a1\r\na2\r\n", "b1\r\nb2\r\n"}, ",", "a1,b1\r\na2,b2\r\n"},
      {"none", {"a\n", "b\n"}, "", "ab\r\n"},
      {"space", {"a\n", "b\n"}, " ", "a b\r\n"},
      {"tab", {"a\n", "b\n"}, "\t", "a\tb\r\n"},
      {"custom with spaces", {"a\n", "b\n", "c\n"}, " | ", "a | b | c\r\n"},
      {"ragged files shift left",
       {"a1\na2\n", "b1\nb2\nb3\n", "c1\n"},
       ",",
       "a1,b1,c1\r\na2,b2\r\nb3\r\n"},
      {"a short first file leaves no leading separator",
       {"a1\n", "b1\nb2\n", "c1\nc2\n"},
       ",",
       "a1,b1,c1\r\nb2,c2\r\n"},
      {"single file", {"x\ny"}, ",", "x\r\ny\r\n"},
      {"empty first file fills row 0 only", {"", "b1\r\nb2\r\n"}, ",", ",b1\r\nb2\r\n"},
      {"empty lines still take a place", {"\n\n", "b\nc\n"}, ",", ",b\r\n,c\r\n"},
      {"UTF-8 mark with final CR LF adds a row",
       {"\xEF\xBB\xBF"
        "u1\r\nu2\r\n",
        "a1\r\na2\r\n"},
       ",",
       "u1,a1\r\nu2,a2\r\n\r\n"},
      {"no option selected keeps the separator it had", {"a\n", "b\n"}, std::nullopt, "ab\r\n"},
      {"bytes of unmarked files kept", {"\xFF\0x\n"s, "\xC3\xA9\n"}, ",", "\xFF\0x,\xC3\xA9\r\n"s},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JoinSideBySide(c.inputs, c.separator), c.expected) << c.name;
}

TEST(JoinFilesHorizontal, OutputEncodingFollowsTheLastFile) {
  const std::string utf16 = "\xFF\xFEu\0\r\0\n\0"s;
  const std::string plain = "p\r\n";
  EXPECT_EQ(JoinSideBySide({plain, utf16}, ","), "\xFF\xFEp\0,\0u\0\r\0\n\0"s);
  EXPECT_EQ(JoinSideBySide({utf16, plain}, ","), "u,p\r\n");
  // A UTF-8 file with its mark last gives the system code page, that is UTF-8 bytes.
  EXPECT_EQ(JoinSideBySide({utf16, "\xEF\xBB\xBF\xC3\xA9"}, ","), "u,\xC3\xA9\r\n");
}

TEST(JoinFilesHorizontal, UnicodeOutputLosesNoByte) {
  // Stray bytes of an unmarked file come out as their Windows-1252 characters.
  const std::string out = JoinSideBySide({"\x80\xE9\xC3\xA9\n", "\xFF\xFEz\0"s}, ",");
  EXPECT_EQ(out, "\xFF\xFE\xAC\x20\xE9\0\xE9\0,\0z\0\r\0\n\0"s);
}

TEST(JoinFilesHorizontal, ShowsProgressPerFileAndEveryThousandRows) {
  testing::TestWindow window;
  std::string rows;
  for (int i = 0; i < 1500; ++i) rows += "r\n";
  JoinSideBySide({rows, "x\n"}, ",", &window);
  EXPECT_EQ(window.progress_values, (std::vector<double>{50, 100}));
  EXPECT_EQ(window.progress_texts,
            (std::vector<std::string>{"Processing: f1.txt", "Processing: f2.txt",
                                      "Processing string 0 in file joined.txt",
                                      "Processing string 1000 in file joined.txt"}));
}

TEST(JoinFilesHorizontal, SkipsAFileThatCannotBeRead) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.separator = ",";
  window.rows = {dir.Write("a", "a\n"), dir / "missing", dir.Write("c", "c\n")};
  ErrorTrap trap(window, procedure::kPushButton8Click);
  trap.At(146);
  Pacer pacer(window);
  EXPECT_TRUE(JoinFilesHorizontal(dir / "joined.txt", window, trap, pacer));
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a,c\r\n");
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("Please")),
            "No such file or directory: " + dir / "missing" +
                "\r\n"
                "in Braidmill2021/08/31.Form1.PushButton8_Click at line 146\r\r");
}

TEST(JoinFilesHorizontal, JoinsAFiftyMegabyteLine) {
  const std::string line(50 * 1024 * 1024, 'w');
  const std::string out = JoinSideBySide({line, "b"}, ",");
  EXPECT_EQ(out.size(), line.size() + 4);
  EXPECT_EQ(out.substr(out.size() - 5), "w,b\r\n");
}

}  // namespace
}  // namespace weftline
