/*
 * Tests PreviewJoin, which takes a window's join request and a row limit and returns a
 * JoinPreview: the first rows the join would write, each with the places of its inserted
 * separators, plus flags for rows left out and UTF-16 output, the line end, the files it could not
 * read, and a refusal text. Most tests run the preview and then StartJoiningCommand over the same
 * temporary files, split the written bytes into lines and compare them with the preview's rows.
 * Other checks confirm that the preview writes no output, creates no folder, and tells the window
 * nothing.
 */
#include "engine/join_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "engine/start_joining.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

// The rows' texts without their separators' places.
std::vector<std::string> Texts(const std::vector<KeptRow>& rows) {
  std::vector<std::string> texts;
  // Only the text is kept, so the result compares directly with lines split from the written file.
  for (const KeptRow& row : rows) texts.push_back(row.text);
  return texts;
}

using namespace std::string_literals;

using OptionsWindow = testing::TestWindow;

// The lines of `bytes`, each ended by `end` (the last one too).
std::vector<std::string> LinesOf(const std::string& bytes, const std::string& end) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < bytes.size();) {
    // A worked case: for "a\r\nb\r\n" and end "\r\n", the ends are found at 1 and 4, giving {"a",
    // "b"}. An empty input gives no lines.
    const std::size_t at = bytes.find(end, from);
    lines.push_back(bytes.substr(from, at - from));
    from = at + end.size();
  }
  return lines;
}

// Two ragged files with headers, a UTF-16 one, an empty one and a longer one.
std::vector<std::string> Inputs(const testing::TempDir& dir) {
  // The little-endian byte order mark comes first, so b.txt is read as UTF-16.
  std::string utf16 = "\xFF\xFE";
  AppendUtf16Le(utf16, "h\r\n\xC3\xA9t\xC3\xA9\r\n");
  std::string longer = "h\n";
  // A header line and then 300 rows, so a limit of 200 stops inside d.txt whatever the setting,
  // while 400 lies past the output's end.
  for (int i = 0; i < 300; ++i) longer += "row " + std::to_string(i) + "\r\n";
  // a.txt holds a blank line and ends without a terminator, and c.txt adds nothing, so these cases
  // reach the blank-line, skip and banner paths.
  return {dir.Write("a.txt", "h\na1\n\na2"), dir.Write("b.txt", utf16), dir.Write("c.txt", ""),
          dir.Write("d.txt", longer)};
}

TEST(PreviewJoin, ShowsTheStartOfWhatTheJoinWritesWithEveryOption) {
  struct Setting {
    const char* name;
    bool horizontal = false;
    bool add_enter = false;
    bool remove_blank = false;
    JoinOptions options;
  };
  // Eight settings, each run with four limits. Fields left unset keep the defaults of the struct
  // and of JoinOptions.
  std::vector<Setting> settings(8);
  settings[0].name = "vertical as always";
  settings[1].name = "vertical with every option";
  settings[1].add_enter = settings[1].remove_blank = true;
  settings[1].options.skip_lines = 1;
  settings[1].options.banner = true;
  settings[1].options.banner_pattern = "{n}: {name}";
  settings[1].options.line_end = LineEnd::kLf;
  settings[2].name = "vertical, header longer than a file";
  settings[2].options.skip_lines = 5;
  settings[3].name = "horizontal as always";
  settings[3].horizontal = true;
  settings[4].name = "horizontal aligned with LF";
  settings[4].horizontal = true;
  settings[4].options.align_columns = true;
  settings[4].options.line_end = LineEnd::kLf;
  settings[5].name = "vertical add enter";
  settings[5].add_enter = true;
  settings[6].name = "horizontal ignores the vertical options";
  settings[6].horizontal = true;
  settings[6].options.skip_lines = 1;
  settings[6].options.banner = true;
  settings[7].name = "banner only";
  settings[7].options.banner = true;
  for (const Setting& s : settings) {
    // A limit of 3 cuts inside the first file's lines, and 0 asks for no rows at all.
    for (const int max_rows : {200, 400, 3, 0}) {
      testing::TempDir dir;
      OptionsWindow window;
      window.rows = Inputs(dir);
      window.output_folder = dir.path();
      window.vertical = !s.horizontal;
      window.horizontal = s.horizontal;
      window.add_enter = s.add_enter;
      window.remove_blank = s.remove_blank;
      // The unit separator byte is used so that a separator can't be mistaken for a file's
      // ordinary text.
      window.separator = "\x1F";
      window.options = s.options;
      window.options.output_name = "out.txt";
      const JoinPreview preview = PreviewJoin(window, window, max_rows);
      const std::string context = s.name + " max "s + std::to_string(max_rows);
      EXPECT_EQ(testing::RefusalText(preview.refusal), "") << context;
      EXPECT_TRUE(preview.problems.empty()) << context;
      // This check runs before the real join below, so out.txt can only be missing here if the
      // preview wrote nothing.
      EXPECT_EQ(testing::ReadBytes(dir / "out.txt"), "<missing>") << context;
      EXPECT_TRUE(window.messages.empty() && window.reports.empty()) << context;
      EXPECT_TRUE(window.progress_texts.empty() && window.busy_changes.empty()) << context;

      // The real join of the same request, for comparison.
      ASSERT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << context;
      const bool lf = s.options.line_end == LineEnd::kLf;
      const std::string written = testing::ReadBytes(dir / "out.txt");
      // The UTF-16 file is not the last: both directions write the files' bytes.
      EXPECT_FALSE(preview.unicode) << context;
      // Settings that leave line_end alone expect CR LF, and the lines are split at that end.
      EXPECT_EQ(preview.line_end, lf ? LineEnd::kLf : LineEnd::kCrLf) << context;
      const std::vector<std::string> lines = LinesOf(written, lf ? "\n" : "\r\n");
      // With limit 3, this takes the first three written lines. With 0, it takes none.
      const std::size_t shown = std::min<std::size_t>(lines.size(), max_rows);
      EXPECT_EQ(Texts(preview.rows), std::vector<std::string>(lines.begin(), lines.begin() + shown))
          << context;
      // `more` must match exactly whether the output has more lines than the limit. It is false
      // for 400 and true for 0, since the output is never empty here.
      EXPECT_EQ(preview.more, lines.size() > static_cast<std::size_t>(max_rows)) << context;
    }
  }
}

TEST(PreviewJoin, MarksWhereEachSeparatorStandsAndNothingElse) {
  // A file's own unit separator byte, and text that looks like the separator, are text.
  struct Case {
    const char* name;
    std::string separator;
    bool align;
    // Each expected row is its text plus an {offset, length} pair for each separator the join
    // inserted.
    std::vector<KeptRow> rows;
  } cases[] = {
      {"bar", "|", false, {{"a\x1F|b|c", {{2, 1}, {4, 1}}}, {"d|e", {{1, 1}}}}},
      {"aligned", "|", true, {{"a\x1F|b|c", {{2, 1}, {4, 1}}}, {"d||e", {{1, 1}, {2, 1}}}}},
      {"longer", " - ", false, {{"a\x1F - b - c", {{2, 3}, {6, 3}}}, {"d - e", {{1, 3}}}}},
      {"none",
       "",
       false,
       {{"a\x1F"
         "bc",
         {}},
        {"de", {}}}},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    OptionsWindow window;
    window.vertical = false;
    window.horizontal = true;
    // Horizontally, row 1 is "a\x1F", "b" and "c". Row 2 has "d", nothing from b and "e".
    // Unaligned, the missing field and its separator are dropped ("d|e"). Aligned, the empty field
    // keeps its separator ("d||e").
    window.rows = {dir.Write("a", "a\x1F\nd\n"), dir.Write("b", "b\n"), dir.Write("c", "c\ne\n")};
    window.separator = c.separator;
    window.options.align_columns = c.align;
    // KeptRow equality includes the spans, so the file's own \x1F byte and any "|" in the text
    // must stay unmarked.
    EXPECT_EQ(PreviewJoin(window, window, 200).rows, c.rows) << c.name;
  }
}

TEST(PreviewJoin, MoreIsSetOnlyWhenARowIsLeftOut) {
  for (const bool horizontal : {false, true}) {
    testing::TempDir dir;
    OptionsWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    // Vertically, the empty b adds no lines. Horizontally, its "x" is appended to the first row
    // only.
    window.rows = {dir.Write("a", "1\n2\n3\n"), dir.Write("b", horizontal ? "x\n" : "")};
    // The output folder doesn't exist. The check at the end confirms that no preview creates it.
    window.output_folder = dir / "not made yet";
    // Exactly as many rows as there are: nothing more.
    JoinPreview preview = PreviewJoin(window, window, 3);
    EXPECT_EQ(Texts(preview.rows), (std::vector<std::string>{horizontal ? "1x" : "1", "2", "3"}));
    EXPECT_FALSE(preview.more) << horizontal;
    preview = PreviewJoin(window, window, 2);
    EXPECT_EQ(preview.rows.size(), 2u);
    EXPECT_TRUE(preview.more) << horizontal;
    // An added enter is a row too.
    window.add_enter = true;
    if (!horizontal) {
      // The empty line added after a file makes a fourth row, so a limit of 3 leaves one out. Only
      // the vertical direction is checked.
      EXPECT_TRUE(PreviewJoin(window, window, 3).more);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "not made yet"));
  }
}

TEST(PreviewJoin, NamesTheEncodingOfAUtf16Output) {
  testing::TempDir dir;
  OptionsWindow window;
  window.vertical = false;
  window.horizontal = true;
  std::string utf16 = "\xFF\xFE";
  AppendUtf16Le(utf16, "\xC3\xA9\r\nz");
  // The UTF-16 file is last in a horizontal join, and the preview reports a UTF-16 output.
  window.rows = {dir.Write("a", "a\nb\n"), dir.Write("u", utf16)};
  window.separator = ";";
  window.options.line_end = LineEnd::kLf;
  const JoinPreview preview = PreviewJoin(window, window, 200);
  EXPECT_TRUE(preview.unicode);
  EXPECT_EQ(preview.line_end, LineEnd::kLf);
  // Rows are UTF-8, as the window shows them, their separators marked.
  EXPECT_EQ(preview.rows, (std::vector<KeptRow>{{"a;\xC3\xA9", {{1, 1}}}, {"b;z", {{1, 1}}}}));
}

TEST(PreviewJoin, ShowsEachFieldOfAUtf16OutputAsTheJoinConvertsIt) {
  // The halves of one character in two files, and a stray byte as the separator: the output
  // converts each on its own, and the preview shows that output's text.
  testing::TempDir dir;
  OptionsWindow window;
  window.vertical = false;
  window.horizontal = true;
  window.output_folder = dir.path();
  // The UTF-16 file holds a single unit, "z", after its mark.
  window.rows = {dir.Write("a", "\xC3\nx"), dir.Write("b", "\xA9\ny"),
                 dir.Write("u", "\xFF\xFEz\0"s)};
  window.separator = "\x82";
  const JoinPreview preview = PreviewJoin(window, window, 200);
  // The expected row shows each byte converted separately, so the two halves of "\xC3\xA9" never
  // combine into one character.
  EXPECT_EQ(
      Texts(preview.rows),
      (std::vector<std::string>{"\xC3\x83\xE2\x80\x9A\xC2\xA9\xE2\x80\x9Az", "x\xE2\x80\x9Ay"}));
  ASSERT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
  const std::string written = testing::ReadBytes(dir / "joined.txt");
  ASSERT_TRUE(written.starts_with("\xFF\xFE"));
  // The mark is dropped and the rest converted back to UTF-8. Split at CR LF, the written output
  // must equal the preview's rows exactly.
  EXPECT_EQ(LinesOf(Utf16ToUtf8(written.substr(2), false), "\r\n"), Texts(preview.rows));
}

TEST(PreviewJoin, LeavesOutFilesThatCannotBeReadAndNamesThem) {
  for (const bool horizontal : {false, true}) {
    testing::TempDir dir;
    OptionsWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    // A missing path and a directory sit between two readable files.
    window.rows = {dir.Write("a", "a"), dir / "gone", dir.Dir("folder"), dir.Write("c", "c")};
    const JoinPreview preview = PreviewJoin(window, window, 200);
    const std::vector<std::string> expected =
        horizontal ? std::vector<std::string>{"ac"} : std::vector<std::string>{"a", "c"};
    EXPECT_EQ(Texts(preview.rows), expected);
    // The two problems come in row order: the missing file first, then the folder.
    ASSERT_EQ(preview.problems.size(), 2u) << horizontal;
    EXPECT_EQ(testing::FailureLine(preview.problems[0]),
              dir / "gone" + ": No such file or directory");
    EXPECT_EQ(preview.problems[0].error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(preview.problems[1].path, dir / "folder");
    // The problems come back in the preview and are never reported to the window.
    EXPECT_TRUE(window.reports.empty());
    EXPECT_TRUE(window.messages.empty());
  }
}

TEST(PreviewJoin, WithKeptLineEndsEachRowIsALineOfTheOutput) {
  // A file whose last line has no end goes on into the next file's first line, in the join
  // and in its preview; a banner stands on a line of its own.
  for (const bool banner : {false, true}) {
    testing::TempDir dir;
    OptionsWindow window;
    window.rows = {dir.Write("a", "a1\r\na2"), dir.Write("b", "b1\nb2\r"), dir.Write("c", "c1")};
    window.output_folder = dir.path();
    window.options.line_end = LineEnd::kKeep;
    window.options.banner = banner;
    window.options.banner_pattern = "[{name}]";
    const JoinPreview preview = PreviewJoin(window, window, 200);
    EXPECT_EQ(preview.line_end, LineEnd::kKeep);
    ASSERT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
    const std::string written = testing::ReadBytes(dir / "joined.txt");
    // Without a banner, the output is "a1\r\na2b1\nb2\rc1": a2 has no end and runs into b1, and
    // the lines split below are "a1", "a2b1", "b2" and "c1".
    EXPECT_EQ(written, banner ? "[a]\r\na1\r\na2\r\n[b]\nb1\nb2\r[c]\rc1" : "a1\r\na2b1\nb2\rc1");
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < written.size();) {
      // The min turns npos into the end of the text, so a last line without a terminator is taken
      // whole.
      const std::size_t at = std::min(written.find_first_of("\r\n", from), written.size());
      lines.push_back(written.substr(from, at - from));
      // A CR LF pair counts as one break, and any other CR or LF as one. At the end, compare fails
      // and from moves past the size, which stops the loop.
      from = at + (written.compare(at, 2, "\r\n") == 0 ? 2 : 1);
    }
    EXPECT_EQ(Texts(preview.rows), lines) << banner;
  }
}

TEST(PreviewJoin, ARequestTheJoinWouldRefuseGivesItsMessageAndNoRows) {
  testing::TempDir dir;
  const std::string a = dir.Write("a", "a");
  // An earlier output with the same name. The last check confirms that no refusal touched it.
  const std::string output = dir.Write("joined.txt", "old");
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool vertical = true;
    std::string output_name = "joined.txt";
    std::string refusal;
    bool horizontal = false;
    // Only the last case sets the two trailing fields. The others keep the defaults: not
    // horizontal, CR LF.
    LineEnd line_end = LineEnd::kCrLf;
  } cases[] = {
      {"no rows", {}, true, "joined.txt", "No files added."},
      {"no direction", {a}, false, "joined.txt", "No join direction is selected."},
      {"output name", {a}, true, "x/y", *OutputNameProblem("x/y")},
      {"a row is the output",
       {a, dir.path() + "//joined.txt"},
       true,
       "joined.txt",
       "Row 2 is the output file itself: " + dir.path() + "//joined.txt"},
      {"kept line ends side by side",
       {a},
       false,
       "joined.txt",
       kKeptLineEndsNeedVerticalMessage,
       true,
       LineEnd::kKeep},
  };
  for (const Case& c : cases) {
    OptionsWindow window;
    window.rows = c.rows;
    window.vertical = c.vertical;
    window.horizontal = c.horizontal;
    window.output_folder = dir.path();
    window.options.output_name = c.output_name;
    window.options.line_end = c.line_end;
    const JoinPreview preview = PreviewJoin(window, window, 200);
    EXPECT_EQ(testing::RefusalText(preview.refusal), c.refusal) << c.name;
    // A refused request yields no rows, and its message goes into the refusal rather than to the
    // window.
    EXPECT_TRUE(preview.rows.empty()) << c.name;
    EXPECT_TRUE(window.messages.empty()) << c.name;
  }
  EXPECT_EQ(testing::ReadBytes(output), "old");
}

}  // namespace
}  // namespace weftline
