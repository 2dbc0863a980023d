// The join's further options, applied by the Start Joining command to real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/codepage.h"
#include "engine/join_preview.h"
#include "engine/start_joining.h"
#include "tests/support/compressed.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

using namespace std::string_literals;

using OptionsWindow = testing::TestWindow;

// `utf8` as UTF-16 little-endian bytes after its mark.
std::string MarkedUtf16(std::string_view utf8) {
  std::string bytes = "\xFF\xFE";
  AppendUtf16Le(bytes, utf8);
  return bytes;
}

// `count` lines "line N" each ending with `end`.
std::string ManyLines(int count, const std::string& end) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

struct JoinCase {
  const char* name;
  std::vector<std::string> inputs;  // written to in1.txt, in2.txt, ...
  JoinOptions options;
  std::string expected;  // "{dir}" stands for the folder the inputs lie in
  bool horizontal = false;
  bool add_enter = false;
  bool remove_blank = false;
  std::optional<std::string> separator = std::string(",");
};

// Runs the join of `c` and returns the output's bytes, after checking that it said "Done.".
std::string RunCase(const JoinCase& c, const testing::TempDir& dir) {
  OptionsWindow window;
  for (std::size_t i = 0; i < c.inputs.size(); ++i)
    window.rows.push_back(dir.Write("in" + std::to_string(i + 1) + ".txt", c.inputs[i]));
  window.output_folder = dir.path();
  window.vertical = !c.horizontal;
  window.horizontal = c.horizontal;
  window.add_enter = c.add_enter;
  window.remove_blank = c.remove_blank;
  window.separator = c.separator;
  window.options = c.options;
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << c.name;
  EXPECT_TRUE(window.reports.empty()) << c.name;
  EXPECT_EQ(window.options_reads, 1) << c.name;
  return testing::ReadBytes(dir / c.options.output_name);
}

// `text` with every "{dir}" replaced by `dir`.
std::string WithDir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

JoinOptions Skip(int lines) {
  JoinOptions options;
  options.skip_lines = lines;
  return options;
}

JoinOptions Banner(std::string pattern = JoinOptions::kDefaultBannerPattern) {
  JoinOptions options;
  options.banner = true;
  options.banner_pattern = std::move(pattern);
  return options;
}

JoinOptions Lf(JoinOptions options = {}) {
  options.line_end = LineEnd::kLf;
  return options;
}

JoinOptions Aligned(JoinOptions options = {}) {
  options.align_columns = true;
  return options;
}

void ExpectCases(const std::vector<JoinCase>& cases) {
  for (const JoinCase& c : cases) {
    testing::TempDir dir;
    EXPECT_EQ(RunCase(c, dir), WithDir(c.expected, dir.path())) << c.name;
  }
}

TEST(JoinOptions, HeaderOnceLeavesOutTheFirstLinesOfEveryFileAfterTheFirst) {
  JoinCase skip_with_enter{"a file shorter than N still gets its added enter",
                           {"h\nh\na", "h"},
                           Skip(2),
                           "h\r\nh\r\na\r\n\r\n\r\n"};
  skip_with_enter.add_enter = true;
  JoinCase skip_before_blank{"the lines left out are counted before blank ones are removed",
                             {"x\n", "\n\nhead\nkeep\n"},
                             Skip(1),
                             "x\r\nhead\r\nkeep\r\n"};
  skip_before_blank.remove_blank = true;
  ExpectCases({
      {"a shared header appears once",
       {"h\r\n1\r\n", "h\r\n2\r\n", "h\r\n3"},
       Skip(1),
       "h\r\n1\r\n2\r\n3\r\n"},
      {"N larger than a file: it adds nothing",
       {"h1\nh2\na\n", "h1\n", "h1\nh2\nb\n"},
       Skip(2),
       "h1\r\nh2\r\na\r\nb\r\n"},
      {"lines with other ends are counted alike",
       {"h\ra\r", "h\rb\r\nc\n"},
       Skip(1),
       "h\r\na\r\nb\r\nc\r\n"},
      {"CR LF lines after the header are copied whole",
       {"h\r\n", "h\r\n" + ManyLines(3000, "\r\n")},
       Skip(1),
       "h\r\n" + ManyLines(3000, "\r\n")},
      {"N above the status interval",
       {"a\n", ManyLines(2500, "\n")},
       Skip(2499),
       "a\r\nline 2500\r\n"},
      {"a UTF-16 file's lines are counted after decoding",
       {"h\n", MarkedUtf16("h\r\nx\r\n")},
       Skip(1),
       "h\r\nx\r\n"},
      {"zero leaves out nothing", {"h\n", "h\n"}, Skip(0), "h\r\nh\r\n"},
      skip_with_enter,
      skip_before_blank,
  });
}

TEST(JoinOptions, HeaderOnceComesFromTheFirstFileThatGivesALineInTheJoinAndThePreview) {
  // Rows by kind: "-" a missing file, "0" an empty one, "/" a folder, else a file holding
  // "h" and then that text as its one line of data.
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::string expected;
  } cases[] = {
      {"the first row is read", {"a", "b"}, "h\r\na\r\nb\r\n"},
      {"a missing first row", {"-", "a", "b"}, "h\r\na\r\nb\r\n"},
      {"an empty first row", {"0", "a", "b"}, "h\r\na\r\nb\r\n"},
      {"a folder, a missing and an empty row first", {"/", "-", "0", "a", "b"}, "h\r\na\r\nb\r\n"},
      {"a missing row between", {"a", "-", "b"}, "h\r\na\r\nb\r\n"},
      {"nothing readable but one", {"-", "0", "a"}, "h\r\na\r\n"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    OptionsWindow window;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const std::string& kind = c.rows[i];
      const std::string path = dir / ("r" + std::to_string(i + 1));
      if (kind == "0") dir.Write("r" + std::to_string(i + 1), "");
      if (kind == "/") dir.Dir("r" + std::to_string(i + 1));
      if (kind.size() == 1 && kind[0] >= 'a') dir.Write("r" + std::to_string(i + 1), "h\n" + kind);
      window.rows.push_back(path);
    }
    window.output_folder = dir.path();
    window.options = Skip(1);
    const JoinPreview preview = PreviewJoin(window, window, 100);
    std::string previewed;
    for (const KeptRow& row : preview.rows) previewed += row.text + "\r\n";
    EXPECT_EQ(previewed, c.expected) << c.name;
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << c.name;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), c.expected) << c.name;
  }
}

TEST(JoinOptions, ABannerIsAlwaysOneLine) {
  // A line end in a file's name (or in the pattern) is written as \n or \r.
  const struct {
    const char* name;
    const char* pattern;
    std::string banner;
  } cases[] = {
      {"line\nfeed.txt", "==> {name} <==", "==> line\\nfeed.txt <=="},
      {"carriage\rreturn.txt", "[{name}]", "[carriage\\rreturn.txt]"},
      {"both\r\n.txt", "{n}:{name}", "1:both\\r\\n.txt"},
      {"plain.txt", "two\nlines {n}\r", "two\\nlines 1\\r"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    OptionsWindow window;
    window.rows = {dir.Write(c.name, "a\n")};
    window.output_folder = dir.path();
    window.options = Banner(c.pattern);
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << c.name;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), c.banner + "\r\na\r\n") << c.name;
  }
}

TEST(JoinOptions, BannerMarksWhereEachFileStarts) {
  JoinCase with_enter{"banner and added enter",
                      {"a\n", "b\n"},
                      Banner(),
                      "==> in1.txt <==\r\na\r\n\r\n"
                      "==> in2.txt <==\r\nb\r\n\r\n"};
  with_enter.add_enter = true;
  ExpectCases({
      {"default pattern, also before an empty file",
       {"a", "", "c\r\n"},
       Banner(),
       "==> in1.txt <==\r\na\r\n==> in2.txt <==\r\n==> in3.txt <==\r\nc\r\n"},
      {"name, path and row number; other braces stay",
       {"a", "b"},
       Banner("#{n} {path} [{name}] {x} {n"),
       "#1 {dir}/in1.txt [in1.txt] {x} {n\r\na\r\n#2 {dir}/in2.txt [in2.txt] {x} {n\r\nb\r\n"},
      {"the header left out comes after the banner",
       {"h\na\n", "h\nb\n"},
       [] {
         JoinOptions options = Banner("-- {n}");
         options.skip_lines = 1;
         return options;
       }(),
       "-- 1\r\nh\r\na\r\n-- 2\r\nb\r\n"},
      {"an empty pattern gives an empty line", {"a"}, Banner(""), "\r\na\r\n"},
      with_enter,
  });
}

TEST(JoinOptions, LineEndAppliesToEveryLineWritten) {
  JoinCase vertical_all{"vertical with banner, added enter and blank lines removed",
                        {"a\r\n\r\nb", "c\rd\n"},
                        Lf(Banner("[{n}]")),
                        "[1]\na\nb\n\n[2]\nc\nd\n\n"};
  vertical_all.add_enter = true;
  vertical_all.remove_blank = true;
  JoinCase horizontal_utf16{"horizontal UTF-16 output: LF in UTF-16",
                            {"a\r\nb\r\n", MarkedUtf16("x\r\ny")},
                            Lf(),
                            MarkedUtf16("a,x\nb,y\n")};
  horizontal_utf16.horizontal = true;
  JoinCase horizontal_bytes{
      "horizontal code page output", {"a\r\nb\r\n", "x\ny"}, Lf(), "a,x\nb,y\n"};
  horizontal_bytes.horizontal = true;
  JoinCase horizontal_crlf_utf16{"horizontal UTF-16 output keeps CR LF by default",
                                 {"a\n", MarkedUtf16("x")},
                                 {},
                                 MarkedUtf16("a,x\r\n")};
  horizontal_crlf_utf16.horizontal = true;
  ExpectCases({
      {"every end becomes LF", {"a\r\nb", "c\rd\n"}, Lf(), "a\nb\nc\nd\n"},
      {"CR LF lines past the status interval",
       {ManyLines(3000, "\r\n")},
       Lf(),
       ManyLines(3000, "\n")},
      {"UTF-16 input to code page output", {MarkedUtf16("\xC3\xA9\r\nz")}, Lf(), "\xC3\xA9\nz\n"},
      vertical_all,
      horizontal_utf16,
      horizontal_bytes,
      horizontal_crlf_utf16,
  });
}

JoinOptions Ending(LineEnd end, JoinOptions options = {}) {
  options.line_end = end;
  return options;
}

TEST(JoinOptions, EachLineEndOverFilesWithMixedEnds) {
  // A line ending in each way, and a last line without an end.
  const std::vector<std::string> mixed = {"a1\r\na2\na3\ra4", "b1\nb2\r\n"};
  std::vector<JoinCase> cases = {
      {"vertical, CR LF", mixed, Ending(LineEnd::kCrLf), "a1\r\na2\r\na3\r\na4\r\nb1\r\nb2\r\n"},
      {"vertical, LF", mixed, Ending(LineEnd::kLf), "a1\na2\na3\na4\nb1\nb2\n"},
      {"vertical, CR", mixed, Ending(LineEnd::kCr), "a1\ra2\ra3\ra4\rb1\rb2\r"},
      {"vertical, kept: the files as they are", mixed, Ending(LineEnd::kKeep), mixed[0] + mixed[1]},
      {"vertical, kept: a marked file's decoded ends",
       {MarkedUtf16("x\ry\r\nz"), "w\n", MarkedUtf16("v\n")},
       Ending(LineEnd::kKeep),
       "x\ry\r\nzw\nv\n"},
      {"vertical, CR from UTF-16 to code page",
       {MarkedUtf16("x\r\ny")},
       Ending(LineEnd::kCr),
       "x\ry\r"},
      {"horizontal, CR LF", mixed, Ending(LineEnd::kCrLf), "a1,b1\r\na2,b2\r\na3\r\na4\r\n"},
      {"horizontal, LF", mixed, Ending(LineEnd::kLf), "a1,b1\na2,b2\na3\na4\n"},
      {"horizontal, CR", mixed, Ending(LineEnd::kCr), "a1,b1\ra2,b2\ra3\ra4\r"},
      {"horizontal, CR in UTF-16",
       {mixed[0], MarkedUtf16(mixed[1])},
       Ending(LineEnd::kCr),
       MarkedUtf16("a1,b1\ra2,b2\ra3\ra4\r")},
      {"horizontal, CR and aligned columns", mixed, Ending(LineEnd::kCr, Aligned()),
       "a1,b1\ra2,b2\ra3,\ra4,\r"},
  };
  for (JoinCase& c : cases) c.horizontal = std::string_view(c.name).starts_with("horizontal");
  ExpectCases(cases);
}

TEST(JoinOptions, KeptLineEndsGiveWhatConcatenationGives) {
  // Long runs of each end across the status texts and the reads, a line longer than a read
  // with no end, a CR that ends one file before an LF that starts the next, an empty file, a
  // UTF-8 mark and bytes that are no text.
  std::string mixed;
  for (int i = 0; mixed.size() < 700 * 1024; ++i)
    mixed += std::string(static_cast<std::size_t>(i % 97), 'm') + (i % 3 == 0   ? "\r\n"
                                                                   : i % 3 == 1 ? "\n"
                                                                                : "\r");
  const std::vector<std::string> inputs = {
      ManyLines(2500, "\r\n"),
      ManyLines(2500, "\n"),
      ManyLines(2500, "\r"),
      mixed,
      std::string(600 * 1024, 'x'),
      "\r",
      "\n\n",
      "",
      "\xEF\xBB\xBFmarked\r\n",
      "a\0\xFF\r\n\r"s,
      ManyLines(1001, "\r\n") + "end",
  };
  std::string cat;
  for (const std::string& input : inputs) cat += input;
  ExpectCases({{"every input as it is", inputs, Ending(LineEnd::kKeep), cat}});

  // The same, read line by line: from the compressed files and in a preview.
  testing::TempDir dir;
  OptionsWindow window;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    window.rows.push_back(dir.Write("in" + std::to_string(i) + ".gz",
                                    testing::Compressed(Compression::kGzip, inputs[i], 1)));
  window.output_folder = dir.path();
  window.options = Ending(LineEnd::kKeep);
  window.options.decompress = true;
  ASSERT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
  EXPECT_TRUE(testing::ReadBytes(dir / "joined.txt") == cat);
  EXPECT_TRUE(window.reports.empty());
}

TEST(JoinOptions, KeptLineEndsWorkWithTheOtherVerticalOptions) {
  // The lines the join makes itself stand on lines of their own: a banner ends as its file's
  // first line, the added empty line as the last line with an end, CR LF before any.
  JoinCase banner{
      "banner", {"a1\na2", "b1\r\nb2\r\n"}, Banner("[{n}]"), "[1]\na1\na2\n[2]\r\nb1\r\nb2\r\n"};
  JoinCase banner_first_empty{
      "banner before any end", {"", "x\n", "y"}, Banner("[{n}]"), "[1]\r\n[2]\nx\n[3]\ny"};
  JoinCase enter{"add enter", {"a1\na2", "b1\r\n", "c\r"}, {}, "a1\na2\n\nb1\r\n\r\nc\r\r"};
  enter.add_enter = true;
  JoinCase enter_first{"add enter before any end", {"", "z"}, {}, "\r\nz\r\n\r\n"};
  enter_first.add_enter = true;
  JoinCase blank{
      "blank lines left out with their ends", {"a\n  \r\n\rb\r\n   ", "\n", "c"}, {}, "a\nb\r\nc"};
  blank.remove_blank = true;
  JoinCase all{"every option",
               {"h\r\n\r\n1\n", "h\n2\r \r3"},
               Banner("# {n}"),
               "# 1\r\nh\r\n1\n\n# 2\n2\r3\r\r"};
  all.options.skip_lines = 1;
  all.add_enter = all.remove_blank = true;
  std::vector<JoinCase> cases = {
      banner, banner_first_empty,
      enter,  enter_first,
      blank,  {"header once", {"h\r\n1\n", "h\n2\r3"}, Skip(1), "h\r\n1\n2\r3"},
      all,
  };
  for (JoinCase& c : cases) c.options.line_end = LineEnd::kKeep;
  ExpectCases(cases);
}

TEST(JoinOptions, KeptLineEndsAreRefusedSideBySide) {
  testing::TempDir dir;
  const std::string old = dir.Write("joined.txt", "old");
  OptionsWindow window;
  window.rows = {dir.Write("a.txt", "a\n"), dir.Write("b.txt", "b\r\n")};
  window.output_folder = dir.path();
  window.vertical = false;
  window.horizontal = true;
  window.options = Ending(LineEnd::kKeep);
  StartJoiningCommand command;
  EXPECT_EQ(command.Run(window), JoinOutcome::kRefused);
  EXPECT_EQ(window.messages, std::vector<std::string>{kKeptLineEndsNeedVerticalMessage});
  EXPECT_TRUE(window.reports.empty());
  EXPECT_TRUE(window.busy_changes.empty());
  EXPECT_EQ(testing::ReadBytes(old), "old");
}

TEST(JoinOptions, AlignedColumnsGiveEveryRowAFieldForEveryFile) {
  std::vector<JoinCase> cases = {
      {"an empty first file", {"", "b1\nb2\n", "c1\n"}, Aligned(), ",b1,c1\r\n,b2,\r\n"},
      {"the same files, shifting left by default",
       {"", "b1\nb2\n", "c1\n"},
       {},
       ",b1,c1\r\nb2\r\n"},
      {"a short file in the middle",
       {"a1\na2\na3", "b1", "c1\nc2\nc3"},
       Aligned(),
       "a1,b1,c1\r\na2,,c2\r\na3,,c3\r\n"},
      {"tab separator and LF", {"a1\na2", "b1"}, Lf(Aligned()), "a1\tb1\na2\t\n"},
      {"no separator", {"a1\na2", "b1\nb2\nb3"}, Aligned(), "a1b1\r\na2b2\r\nb3\r\n"},
      {"the vertical options change nothing",
       {"h\na", "h\nb"},
       [] {
         JoinOptions options = Banner();
         options.skip_lines = 1;
         return options;
       }(),
       "h,h\r\na,b\r\n"},
  };
  cases[3].separator = "\t";
  cases[4].separator = "";
  for (JoinCase& c : cases) c.horizontal = true;
  ExpectCases(cases);
}

TEST(JoinOptions, AlignedColumnsKeepTheFieldOfAFileThatCannotBeRead) {
  testing::TempDir dir;
  OptionsWindow window;
  window.rows = {dir.Write("a.txt", "a1\na2"), dir / "missing.txt", dir.Write("c.txt", "c1")};
  window.output_folder = dir.path();
  window.vertical = false;
  window.horizontal = true;
  window.separator = ";";
  window.options = Aligned();
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
  EXPECT_EQ(window.reports.size(), 1u);
  // The missing file was never counted: it has no column, the others keep theirs.
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a1;c1\r\na2;\r\n");
}

TEST(JoinOptions, OutputNameNamesTheFileWrittenDeletedAndChecked) {
  for (const bool horizontal : {false, true}) {
    testing::TempDir dir;
    dir.Write("joined.txt", "someone else's");
    dir.Write("out.csv", "old result");
    OptionsWindow window;
    window.rows = {dir.Write("a.txt", "a"), dir.Write("b.txt", "b")};
    window.output_folder = dir.path();
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    window.options.output_name = "out.csv";
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << horizontal;
    EXPECT_EQ(testing::ReadBytes(dir / "out.csv"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "someone else's");

    // A row that names it, another way, is refused before it is deleted; joined.txt as a row is
    // an ordinary input now.
    window.rows = {dir / "joined.txt", dir.path() + "//out.csv"};
    window.messages.clear();
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kRefused);
    EXPECT_EQ(window.messages, std::vector<std::string>{
                                   "Row 2 is the output file itself: " + dir.path() + "//out.csv"});
    EXPECT_EQ(testing::ReadBytes(dir / "out.csv"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
  }
}

TEST(JoinOptions, AnOutputNameThatIsNoPlainFileNameIsRefusedBeforeAnythingChanges) {
  for (const std::string& name : {""s, "."s, ".."s, "sub/out.txt"s, "/tmp/x"s, "a\0b"s}) {
    testing::TempDir dir;
    dir.Dir("sub");
    dir.Write("joined.txt", "old");
    OptionsWindow window;
    window.rows = {dir.Write("a.txt", "a")};
    window.output_folder = dir.path();
    window.options.output_name = name;
    StartJoiningCommand command;
    EXPECT_EQ(command.Run(window), JoinOutcome::kRefused) << name;
    ASSERT_EQ(window.messages.size(), 1u) << name;
    EXPECT_EQ(window.messages[0], *OutputNameProblem(name)) << name;
    EXPECT_TRUE(window.busy_changes.empty()) << name;
    EXPECT_FALSE(command.joining()) << name;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "old") << name;
    EXPECT_EQ(testing::ReadBytes(dir / "sub/out.txt"), "<missing>") << name;
  }
  // The message names the name and says what to do.
  EXPECT_EQ(*OutputNameProblem("a/b"),
            "The output file name \"a/b\" is not a plain file name. Please type a name without "
            "\"/\".");
}

TEST(JoinOptions, AStopInAFileTakesItsBannerBackOutToo) {
  testing::TempDir dir;
  OptionsWindow window;
  window.rows = {dir.Write("a.txt", "a\n"), dir.Write("b.txt", ManyLines(5000, "\n"))};
  window.output_folder = dir.path();
  window.options = Banner();
  window.on_yield = [&] {
    if (!window.progress_texts.empty() &&
        window.progress_texts.back().starts_with("Processing string 2000"))
      window.stop_requested = true;
  };
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kStopped);
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "==> a.txt <==\r\na\r\n");
}

}  // namespace
}  // namespace weftline
