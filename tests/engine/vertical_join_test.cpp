#include "engine/vertical_join.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

using namespace std::string_literals;

struct JoinCase {
  const char* name;
  std::vector<std::string> inputs;
  bool add_enter;
  bool remove_blank;
  std::string expected;
};

// Joins the inputs as the Start Joining command does, file by file, and returns the output.
std::string JoinAll(const testing::TempDir& dir, const std::vector<std::string>& inputs,
                    bool add_enter, bool remove_blank, testing::TestWindow& window) {
  const std::string output = dir / "joined.txt";
  Pacer pacer(window);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string path = dir.Write("in" + std::to_string(i) + ".txt", inputs[i]);
    AppendFileToOutput(path, output, static_cast<long>(i) + 1, add_enter, remove_blank, window,
                       pacer);
  }
  return testing::ReadBytes(output);
}

TEST(AppendFileToOutput, WritesFilesOneAfterAnotherWithTheEnterOptions) {
  const JoinCase cases[] = {
      {"final line gets CR LF", {"1\r\n2\r\n", "3"}, false, false, "1\r\n2\r\n3\r\n"},
      {"add enter after every file", {"1\r\n2\r\n", "3"}, true, false, "1\r\n2\r\n\r\n3\r\n\r\n"},
      {"remove blank lines anywhere", {"x\r\n\r\n   \r\ny\r\n\r\n"}, false, true, "x\r\ny\r\n"},
      {"a tab is not blank", {"x\r\n\t\r\ny"}, false, true, "x\r\n\t\r\ny\r\n"},
      {"own spaces kept", {"  lead\r\n"}, false, true, "  lead\r\n"},
      {"remove keeps the added enter", {"a\r\n\r\n", "b"}, true, true, "a\r\n\r\nb\r\n\r\n"},
      {"empty file gives nothing", {"", "a"}, false, false, "a\r\n"},
      {"empty file with add enter", {""}, true, false, "\r\n"},
      {"LF and CR terminators become CR LF", {"a\nb\rc"}, false, false, "a\r\nb\r\nc\r\n"},
      {"UTF-8 mark copied as bytes",
       {"\xEF\xBB\xBFhi\n", "\xEF\xBB\xBFyo"},
       false,
       false,
       "\xEF\xBB\xBFhi\r\n\xEF\xBB\xBFyo\r\n"},
      {"NUL and invalid UTF-8 copied", {"a\0\xFF\xC3\n"s}, false, false, "a\0\xFF\xC3\r\n"s},
      {"unmarked UTF-16 bytes copied unchanged", {"h\0\n\0"s}, false, false, "h\0\r\n\0\r\n"s},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::TestWindow window;
    EXPECT_EQ(JoinAll(dir, c.inputs, c.add_enter, c.remove_blank, window), c.expected) << c.name;
    EXPECT_TRUE(window.reports.empty()) << c.name;
  }
}

// `text` as UTF-16 little-endian bytes after its mark.
std::string MarkedUtf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// `text` as UTF-32 big-endian bytes after its mark.
std::string MarkedUtf32Be(std::u32string_view text) {
  std::string bytes = "\0\0\xFE\xFF"s;
  for (const char32_t unit : text) {
    for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>((unit >> shift) & 0xFF);
  }
  return bytes;
}

TEST(AppendFileToOutput, WritesUtf16AndUtf32FilesAsUtf8Lines) {
  // A blank line, an all-spaces line, each line end, a character beyond U+FFFF (a surrogate
  // pair in UTF-16) and a last line without a terminator.
  const std::string utf16 = MarkedUtf16Le(u"h\u00E9\r\n\r\n  \n\u20AC\rx\U0001F600");
  const std::string utf32 = MarkedUtf32Be(U"z\n\u00E9\r\n");
  const JoinCase cases[] = {
      {"lines as they are",
       {utf16, utf32},
       false,
       false,
       "h\xC3\xA9\r\n\r\n  \r\n\xE2\x82\xAC\r\nx\xF0\x9F\x98\x80\r\nz\r\n\xC3\xA9\r\n"},
      {"blank lines removed, an enter after each file",
       {utf16, utf32},
       true,
       true,
       "h\xC3\xA9\r\n\xE2\x82\xAC\r\nx\xF0\x9F\x98\x80\r\n\r\nz\r\n\xC3\xA9\r\n\r\n"},
      {"between files that keep their bytes",
       {"\xEF\xBB\xBF"
        "a\xFF\n",
        MarkedUtf16Le(u"b"), "c\0"s},
       false,
       false,
       "\xEF\xBB\xBF"
       "a\xFF\r\nb\r\nc\0\r\n"s},
      {"only a mark gives no line",
       {MarkedUtf16Le(u""), MarkedUtf32Be(U"")},
       true,
       false,
       "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::TestWindow window;
    EXPECT_EQ(JoinAll(dir, c.inputs, c.add_enter, c.remove_blank, window), c.expected) << c.name;
    EXPECT_TRUE(window.reports.empty()) << c.name;
  }
}

TEST(AppendFileToOutput, ShowsTheLineCountEveryThousandLines) {
  testing::TempDir dir;
  testing::TestWindow window;
  std::string many, fewer;
  for (int i = 0; i < 2500; ++i) many += "line\n";
  for (int i = 0; i < 999; ++i) fewer += "line\n";
  JoinAll(dir, {many, fewer}, false, false, window);
  EXPECT_EQ(window.progress_texts,
            (std::vector<std::string>{"Processing string 1000 in file in0.txt",
                                      "Processing string 2000 in file in0.txt"}));
  EXPECT_GE(window.yields, 2);
}

TEST(AppendFileToOutput, OutputOnDiskIsCompleteAtEveryYield) {
  testing::TempDir dir;
  testing::TestWindow window;
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "0123456789\n";
  std::vector<std::size_t> sizes;
  window.on_yield = [&] { sizes.push_back(testing::ReadBytes(dir / "joined.txt").size()); };
  JoinAll(dir, {many}, false, false, window);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{999 * 12, 1999 * 12, 2999 * 12}));
}

TEST(AppendFileToOutput, JoinsASingleFiftyMegabyteLine) {
  testing::TempDir dir;
  testing::TestWindow window;
  const std::string line(50 * 1024 * 1024, 'z');
  const std::string out = JoinAll(dir, {line}, false, false, window);
  EXPECT_EQ(out.size(), line.size() + 2);
  EXPECT_EQ(out.substr(out.size() - 3), "z\r\n");
}

TEST(AppendFileToOutput, MissingInputIsReportedOnceAndTheNextFileJoins) {
  testing::TempDir dir;
  testing::TestWindow window;
  const std::string output = dir / "joined.txt";
  Pacer pacer(window);
  EXPECT_TRUE(AppendFileToOutput(dir.Write("a", "a"), output, 1, false, false, window, pacer));
  // A failed input ends only its own file: the caller goes on.
  EXPECT_TRUE(AppendFileToOutput(dir / "missing", output, 2, true, false, window, pacer));
  EXPECT_TRUE(AppendFileToOutput(dir.Write("c", "c"), output, 3, false, false, window, pacer));
  EXPECT_EQ(testing::ReadBytes(output), "a\r\nc\r\n");
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("Please")),
            "No such file or directory: " + dir / "missing" +
                "\r\n"
                "in Braidmill2021/08/31.Main.JoinFilesFSO at line 102\r\r");
}

TEST(AppendFileToOutput, RefusesToReadTheFileItWrites) {
  testing::TempDir dir;
  testing::TestWindow window;
  const std::string output = dir / "joined.txt";
  Pacer pacer(window);
  AppendFileToOutput(dir.Write("a", "a\n"), output, 1, false, false, window, pacer);
  // The same file named another way must not be read into itself.
  EXPECT_TRUE(
      AppendFileToOutput(dir.path() + "//joined.txt", output, 2, false, false, window, pacer));
  EXPECT_EQ(testing::ReadBytes(output), "a\r\n");
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].rfind("The file to join is the output file: " + dir.path() +
                                        "//joined.txt\r\nin Braidmill2021/08/31.Main.JoinFilesFSO",
                                    0),
            0u)
      << window.reports[0];
}

TEST(AppendFileToOutput, OutputThatCannotBeOpenedIsReportedAtItsLine) {
  testing::TempDir dir;
  testing::TestWindow window;
  Pacer pacer(window);
  ::mkdir((dir / "joined.txt").c_str(), 0755);  // a folder where the output should be
  // The output fails for every file alike: the caller is told to stop.
  EXPECT_FALSE(
      AppendFileToOutput(dir.Write("a", "a"), dir / "joined.txt", 1, false, false, window, pacer));
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("Please")),
            "Is a directory: " + dir / "joined.txt" +
                "\r\nin Braidmill2021/08/31.Main.JoinFilesFSO at line 100\r\r");
}

TEST(AppendFileToOutput, ReadOnlyOutputFolderIsReported) {
  testing::TempDir dir;
  const std::string input = dir.Write("a", "a");
  ::chmod(input.c_str(), 0644);
  ::mkdir((dir / "ro").c_str(), 0555);
  ::chmod(dir.path().c_str(), 0755);
  // As a user, permission bits refuse; root would pass them, so the join runs unprivileged.
  const std::optional<std::string> report = testing::RunUnprivileged([&] {
    testing::TestWindow window;
    Pacer pacer(window);
    AppendFileToOutput(input, dir / "ro/joined.txt", 1, false, false, window, pacer);
    return window.reports.size() == 1 ? window.reports[0] : std::string("no single report");
  });
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->rfind("Permission denied: " + dir / "ro/joined.txt" + "\r\n", 0), 0u)
      << *report;
  EXPECT_EQ(testing::ReadBytes(dir / "ro/joined.txt"), "<missing>");
}

TEST(AppendFileToOutput, UnreadableInputIsReportedWhenItsReadFails) {
  testing::TempDir dir;
  testing::TestWindow window;
  Pacer pacer(window);
  // A folder opens for reading but fails on the first read.
  ::mkdir((dir / "folder").c_str(), 0755);
  EXPECT_TRUE(
      AppendFileToOutput(dir / "folder", dir / "joined.txt", 1, false, false, window, pacer));
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].rfind("Is a directory: " + dir / "folder" + "\r\n", 0), 0u)
      << window.reports[0];
}

}  // namespace
}  // namespace weftline
