#include "engine/horizontal_join.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "common/codepage.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

using namespace std::string_literals;

// The horizontal join into the file at `output_path`, its folder held for the call, rows ending
// in CR LF and later files moving left.
bool JoinInto(const std::string& output_path, testing::TestWindow& window, ErrorTrap& trap,
              Pacer& pacer, const SideBySideLimits& limits = {}) {
  JoinOutput output(output_path);
  return JoinFilesHorizontal(output, window, window, trap, pacer, JoinOptions{}, limits);
}

// Runs the horizontal join over `inputs` (written to files in order) and returns the output.
std::string JoinSideBySide(const std::vector<std::string>& inputs,
                           std::optional<std::string> separator,
                           testing::TestWindow* seen = nullptr,
                           const SideBySideLimits& limits = {}) {
  testing::TempDir dir;
  testing::TestWindow own;
  testing::TestWindow& window = seen ? *seen : own;
  window.separator = std::move(separator);
  for (std::size_t i = 0; i < inputs.size(); ++i)
    window.rows.push_back(dir.Write("f" + std::to_string(i + 1) + ".txt", inputs[i]));
  ErrorTrap trap(window, procedure::kPushButton8Click);
  trap.At(146);
  Pacer pacer(window);
  JoinInto(dir / "joined.txt", window, trap, pacer, limits);
  return testing::ReadBytes(dir / "joined.txt");
}

// The ways of reading the files that must give the same bytes: every file read in step with
// the others, every file held whole, and a budget that reads the first in step and holds the
// rest.
const struct Way {
  const char* name;
  SideBySideLimits limits;
} kWays[] = {
    {"read in step", {}},
    {"held whole", {.open_files = 0}},
    {"mixed", {.buffer_budget = 16 * 1024, .open_files = std::nullopt}},
};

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
      {"a file of only a UTF-16 mark gives one empty line", {"\xFF\xFE", "b\n"}, ",", ",b\r\n"},
      {"so does one of only a UTF-32 mark, last",
       {"a\n", "\0\0\xFE\xFF"s},
       ",",
       "\xFF\xFE"
       "a\0,\0\r\0\n\0"s},
  };
  for (const Way& way : kWays) {
    for (const auto& c : cases) {
      EXPECT_EQ(JoinSideBySide(c.inputs, c.separator, nullptr, way.limits), c.expected)
          << c.name << ", " << way.name;
    }
  }
}

TEST(JoinFilesHorizontal, OutputEncodingFollowsTheLastFile) {
  const std::string utf16 = "\xFF\xFEu\0\r\0\n\0"s;
  const std::string plain = "p\r\n";
  for (const Way& way : kWays) {
    EXPECT_EQ(JoinSideBySide({plain, utf16}, ",", nullptr, way.limits),
              "\xFF\xFEp\0,\0u\0\r\0\n\0"s)
        << way.name;
    EXPECT_EQ(JoinSideBySide({utf16, plain}, ",", nullptr, way.limits), "u,p\r\n") << way.name;
    // A UTF-8 file with its mark last gives the system code page, that is UTF-8 bytes.
    EXPECT_EQ(JoinSideBySide({utf16, "\xEF\xBB\xBF\xC3\xA9"}, ",", nullptr, way.limits),
              "u,\xC3\xA9\r\n")
        << way.name;
  }
}

TEST(JoinFilesHorizontal, UnicodeOutputConvertsEachFieldAndSeparatorOnItsOwn) {
  // Stray bytes of an unmarked file come out as their Windows-1252 characters, and bytes of
  // neighbouring fields or of a separator never form one character.
  const std::string marked = "\xFF\xFEz\0"s;
  const struct {
    const char* name;
    std::vector<std::string> inputs;
    std::string separator;
    std::string expected;  // after the mark
  } cases[] = {
      {"stray bytes", {"\x80\xE9\xC3\xA9\n", marked}, ",", "\xAC\x20\xE9\0\xE9\0,\0z\0\r\0\n\0"s},
      {"a character cut between two files",
       {"\xC3", "\xA9", marked},
       "",
       "\xC3\0\xA9\0z\0\r\0\n\0"s},
      {"a character cut by a separator",
       {"\xE2", "\xAC", marked},
       "\x82",
       "\xE2\0\x1A\x20\xAC\0\x1A\x20z\0\r\0\n\0"s},
      {"a character cut by the line end",
       {"a\xE2\r\n\x82\xAC", marked},
       ",",
       "a\0\xE2\0,\0z\0\r\0\n\0\x1A\x20\xAC\0\r\0\n\0"s},
  };
  for (const Way& way : kWays) {
    for (const auto& c : cases) {
      EXPECT_EQ(JoinSideBySide(c.inputs, c.separator, nullptr, way.limits), "\xFF\xFE" + c.expected)
          << c.name << ", " << way.name;
    }
  }
}

TEST(JoinFilesHorizontal, ConvertsALongFieldToUtf16AsAWhole) {
  // Lines longer than the stretch a long field is converted by, each shifted by one more
  // byte: characters of every length, a stray byte after a whole character and a lead byte
  // without its sequence fall at every place relative to where a stretch ends, and come out
  // as converting each line whole gives them.
  const std::string pattern = "\xF0\x9F\x98\x80\x80\xE9x";
  std::string lines, text;
  for (std::size_t shift = 0; shift < pattern.size(); ++shift) {
    std::string line(shift, 'a');
    while (line.size() < 100 * 1024) line += pattern;
    lines += line + "\n";
    text += line + (shift == 0 ? ",z\r\n" : "\r\n");
  }
  std::string expected = "\xFF\xFE";
  AppendUtf16Le(expected, text);
  for (const Way& way : kWays) {
    EXPECT_TRUE(JoinSideBySide({lines, "\xFF\xFEz\0"s}, ",", nullptr, way.limits) == expected)
        << way.name;
  }
}

TEST(JoinFilesHorizontal, DecodesMarkedFilesToValidText) {
  // One replacement for each unit that stands for no character and for a unit cut short by
  // the end of the file, whichever encoding the output has.
  const std::string lone =
      "\xFF\xFE"
      "a\0\x01\xD8\n\0\x00\xDC"
      "b\0"s;
  const std::string utf32 =
      "\xFF\xFE\0\0\x00\xD8\0\0"
      "c\0\0\0\n\0\0\0"
      "d\0"s;
  const std::string odd = "\xFE\xFF\0e\0"s;
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::vector<std::string> inputs;
    std::string expected;
  } cases[] = {
      {"lone surrogates, a plain file last", {lone, "p\n"}, "a" + fffd + ",p\r\n" + fffd + "b\r\n"},
      {"a UTF-32 surrogate value and a cut unit", {utf32, "p\n"}, fffd + "c,p\r\n" + fffd + "\r\n"},
      {"a cut UTF-16 unit", {odd, "p\n"}, "e" + fffd + ",p\r\n"},
      {"into UTF-16 output",
       {odd, lone},
       "\xFF\xFE"
       "e\0\xFD\xFF,\0a\0\xFD\xFF\r\0\n\0\xFD\xFF"
       "b\0\r\0\n\0"s},
  };
  for (const Way& way : kWays) {
    for (const auto& c : cases) {
      EXPECT_EQ(JoinSideBySide(c.inputs, ",", nullptr, way.limits), c.expected)
          << c.name << ", " << way.name;
    }
  }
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
  EXPECT_TRUE(JoinInto(dir / "joined.txt", window, trap, pacer));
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

TEST(JoinFilesHorizontal, CopiesFieldsOfEveryLengthWholeAcrossManyWrites) {
  // Lines of every length from 0 to 96 bytes, each byte telling its file, row and place, in
  // files of different lengths; the rows run to several times the output's buffer. Each way
  // of laying out the rows must give every byte in order, and a yield must find in the file
  // every row that the status text has named, whole.
  constexpr int kRows[] = {5000, 3800, 4500};
  std::vector<std::vector<std::string>> lines(std::size(kRows));
  std::vector<std::string> inputs;
  for (std::size_t f = 0; f < lines.size(); ++f) {
    std::string bytes;
    for (int r = 0; r < kRows[f]; ++r) {
      std::string line(static_cast<std::size_t>(r * 7 + static_cast<int>(f) * 13) % 97, ' ');
      for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<char>('!' + (r + static_cast<int>(i * 3 + f * 5)) % 90);
      bytes += line + "\n";
      lines[f].push_back(std::move(line));
    }
    inputs.push_back(std::move(bytes));
  }
  const struct {
    const char* name;
    bool align_columns;
    LineEnd line_end;
  } layouts[] = {
      {"later files move left, CR LF", false, LineEnd::kCrLf},
      {"aligned columns, LF", true, LineEnd::kLf},
  };
  for (const auto& layout : layouts) {
    for (const std::string separator : {"", ",", " | "}) {
      std::string expected;
      for (int r = 0; r < kRows[0]; ++r) {
        std::string row;
        bool any = false;
        for (std::size_t f = 0; f < lines.size(); ++f) {
          const bool has = static_cast<std::size_t>(r) < lines[f].size();
          if (f > 0 && (layout.align_columns || (any && has))) row += separator;
          if (has) row += lines[f][static_cast<std::size_t>(r)];
          any = any || has;
        }
        expected += row + (layout.line_end == LineEnd::kLf ? "\n" : "\r\n");
      }
      for (const Way& way : kWays) {
        testing::TempDir dir;
        testing::TestWindow window;
        window.separator = separator;
        for (std::size_t i = 0; i < inputs.size(); ++i)
          window.rows.push_back(dir.Write("f" + std::to_string(i + 1) + ".txt", inputs[i]));
        const std::string prefix = "Processing string ";
        window.on_yield = [&] {
          const std::string& text = window.progress_texts.back();
          if (window.yields % 500 != 0 || !text.starts_with(prefix)) return;
          const std::size_t named = std::stoul(text.substr(prefix.size())) + 1;
          const std::string in_file = testing::ReadBytes(dir / "joined.txt");
          std::size_t rows_whole = 0;
          for (std::size_t at = 0; (at = in_file.find('\n', at)) != std::string::npos; ++at)
            ++rows_whole;
          EXPECT_TRUE(in_file.ends_with('\n') && expected.starts_with(in_file));
          EXPECT_GE(rows_whole, named) << layout.name << ", " << way.name;
        };
        ErrorTrap trap(window, procedure::kPushButton8Click);
        trap.At(146);
        Pacer pacer(window);
        JoinOutput output(dir / "joined.txt", layout.line_end);
        JoinOptions options;
        options.align_columns = layout.align_columns;
        EXPECT_TRUE(JoinFilesHorizontal(output, window, window, trap, pacer, options, way.limits));
        const std::string out = testing::ReadBytes(dir / "joined.txt");
        EXPECT_GT(out.size(), 512u * 1024);
        EXPECT_TRUE(out == expected)
            << layout.name << ", separator '" << separator << "', " << way.name << ": "
            << out.size() << " bytes, " << expected.size() << " expected";
      }
    }
  }
}

// Files whose line counts run from 1 to 7 and back, each line naming its file and row, with
// every kind of line end; and the rows that joining them with commas gives.
struct RaggedFiles {
  std::vector<std::string> inputs;
  std::string joined;
};
RaggedFiles MakeRaggedFiles(int count) {
  RaggedFiles files;
  std::vector<std::vector<std::string>> lines(static_cast<std::size_t>(count));
  const char* const ends[] = {"\n", "\r\n", "\r"};
  std::size_t rows = 0;
  for (int f = 0; f < count; ++f) {
    std::string bytes;
    const int n = 1 + (f * 5) % 7;
    for (int r = 0; r < n; ++r) {
      lines[f].push_back("f" + std::to_string(f) + "r" + std::to_string(r));
      bytes += lines[f].back() + ends[(f + r) % 3];
    }
    files.inputs.push_back(bytes);
    rows = std::max(rows, lines[f].size());
  }
  for (std::size_t r = 0; r < rows; ++r) {
    std::string row;
    for (const auto& file : lines) {
      if (r >= file.size()) continue;
      if (!row.empty()) row += ",";
      row += file[r];
    }
    files.joined += row + "\r\n";
  }
  return files;
}

// The soft and hard open-file limits, and how many descriptors are open.
struct OpenFiles {
  rlimit limit{};
  int open = 0;
};
OpenFiles CurrentOpenFiles() {
  OpenFiles now;
  ::getrlimit(RLIMIT_NOFILE, &now.limit);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++now.open;
  }
  return now;
}

TEST(JoinFilesHorizontal, HoldsTheFilesBeyondItsBudgetOrOpenFiles) {
  // The same rows whichever files are read in step, and as many files open at once as the
  // limits allow (the output, its held folder and the copy of the texts read from neither file
  // may add three).
  const RaggedFiles files = MakeRaggedFiles(60);
  const struct {
    const char* name;
    SideBySideLimits limits;
    int open_at_most;
  } cases[] = {
      {"room for all", {}, 60},
      {"five open files", {.open_files = 5}, 5},
      {"budget for five", {.buffer_budget = 5 * 16 * 1024, .open_files = std::nullopt}, 5},
      {"none open", {.open_files = 0}, 0},
  };
  const int open_before = CurrentOpenFiles().open;
  for (const auto& c : cases) {
    testing::TestWindow window;
    int most_open = 0;
    window.on_yield = [&] { most_open = std::max(most_open, CurrentOpenFiles().open); };
    EXPECT_EQ(JoinSideBySide(files.inputs, ",", &window, c.limits), files.joined) << c.name;
    EXPECT_GE(most_open - open_before, c.open_at_most) << c.name;
    EXPECT_LE(most_open - open_before, c.open_at_most + 3) << c.name;
  }
}

TEST(JoinFilesHorizontal, KeepsToTheOpenFileLimitItHasAndHoldsWhatDoesNotFit) {
  const RaggedFiles files = MakeRaggedFiles(300);
  const OpenFiles before = CurrentOpenFiles();
  // In a child process, so the limits it lowers stay there: a soft limit below what the list
  // needs, first under a hard one that would leave room, then under one as low. The limit is
  // the program's to raise: the join reads what it has, and holds the other files' texts.
  for (const bool hard_too : {false, true}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit low = before.limit;
      low.rlim_cur = static_cast<rlim_t>(before.open + 100);
      if (hard_too) low.rlim_max = low.rlim_cur;
      if (low.rlim_max < static_cast<rlim_t>(before.open + 400) && !hard_too) ::_exit(0);
      if (::setrlimit(RLIMIT_NOFILE, &low) != 0) ::_exit(2);
      const bool joined = JoinSideBySide(files.inputs, ",") == files.joined;
      const OpenFiles after = CurrentOpenFiles();
      const bool kept =
          after.limit.rlim_cur == low.rlim_cur && after.limit.rlim_max == low.rlim_max;
      const bool all_closed = after.open == before.open;
      ::_exit(joined ? (kept ? (all_closed ? 0 : 5) : 4) : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (hard_too ? "hard limit as low" : "hard limit higher")
                                      << " (3: wrong output, 4: limit changed, 5: files left open)";
  }
}

// UTF-16 little-endian bytes, with their mark, of the UTF-8 text `utf8`.
std::string Utf16WithMark(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  AppendUtf16Le(out, utf8);
  return out;
}

TEST(JoinFilesHorizontal, DecodesAMarkedFileAcrossItsBufferEdges) {
  // Half a megabyte of UTF-16 with characters of every width, a pair of surrogates in each
  // line, beside an unmarked file whose long lines outgrow a small buffer.
  std::string text, plain, joined;
  for (int r = 0; r < 12000; ++r) {
    const std::string line = "r" + std::to_string(r) + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" +
                             std::string(static_cast<std::size_t>(r % 7), 'x');
    text += line + (r % 2 ? "\r\n" : "\n");
    // Every thousandth line outgrows the buffers that either way of reading gives the file.
    const std::string other = r % 1000 == 999 ? std::string(100 * 1024, 'l') : std::to_string(r);
    plain += other + "\n";
    joined += line + "," + other + "\r\n";
  }
  for (const Way& way : kWays) {
    EXPECT_EQ(JoinSideBySide({Utf16WithMark(text), plain}, ",", nullptr, way.limits), joined)
        << way.name;
  }
}

// Rewrites the file at `path` in place with `bytes` and dates the change a second after the
// one it had, as a rewrite a tick of the file system's clock later is: a file rewritten at the
// same size within one tick cannot be told from the one counted, and a test must not depend on
// how fine that clock is.
void RewriteLater(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << bytes;
  timespec times[2] = {before.st_atim, before.st_mtim};
  times[1].tv_sec += 1;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The first line of the report `report`: what it says, without where.
std::string Said(const std::string& report) { return report.substr(0, report.find("\r\n")); }

TEST(JoinFilesHorizontal, AFileThatChangesBetweenThePassesEndsTheJoinBeforeItWrites) {
  // The first file changes after it has been counted, before the last is: its lines are no
  // longer the ones counted, and every later file's would move into its column.
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
    std::string said;  // before the path
  } cases[] = {
      {"truncated", [](const std::string& path) { ::truncate(path.c_str(), 3); },
       "Changed while it was being joined"},
      {"rewritten at the same size", [](const std::string& path) { RewriteLater(path, "x1\nx"); },
       "Changed while it was being joined"},
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "a4\n"; },
       "Changed while it was being joined"},
      {"replaced by another file of the same bytes",
       [](const std::string& path) {
         std::ofstream(path + ".new") << "a1\na2\na3\n";
         std::filesystem::rename(path + ".new", path);
       },
       "Changed while it was being joined"},
      {"deleted", [](const std::string& path) { std::filesystem::remove(path); },
       "No such file or directory"},
  };
  for (const Way& way : kWays) {
    for (const auto& c : cases) {
      testing::TempDir dir;
      testing::TestWindow window;
      window.separator = ",";
      window.rows = {dir.Write("a", "a1\na2\na3\n"), dir.Write("b", "b1\nb2\n"),
                     dir.Write("c", "c1\n")};
      window.on_yield = [&] {
        if (window.yields == 3) c.change(window.rows[0]);
      };
      ErrorTrap trap(window, procedure::kPushButton8Click);
      trap.At(146);
      Pacer pacer(window);
      const bool read_again = way.limits.open_files != 0;
      EXPECT_EQ(JoinInto(dir / "joined.txt", window, trap, pacer, way.limits), !read_again)
          << c.name << ", " << way.name;
      if (!read_again) {
        // Held whole since it was counted, a file gives the lines counted, whatever happens to
        // it afterwards.
        EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a1,b1,c1\r\na2,b2\r\na3\r\n") << c.name;
        EXPECT_TRUE(window.reports.empty()) << c.name;
        continue;
      }
      EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "<missing>") << c.name << ", " << way.name;
      ASSERT_EQ(window.reports.size(), 1u) << c.name << ", " << way.name;
      EXPECT_EQ(Said(window.reports[0]), c.said + ": "s + window.rows[0]) << c.name;
    }
  }
}

TEST(JoinFilesHorizontal, AFileThatChangesWhileTheRowsAreWrittenEndsThemWhole) {
  // 50,000 rows of two files, each more than one read of a marked file; one of them changes
  // while the rows are written. The join ends with a report naming it, and the output holds
  // whole rows of both files, in order.
  // The first file's lines are as long as makes a read of it end inside a line.
  std::string a, b;
  for (int r = 0; r < 50000; ++r) {
    a += "abc" + std::to_string(r) + "\n";
    b += "b" + std::to_string(r) + "\n";
  }
  const struct {
    const char* name;
    std::size_t changed;  // which file
    std::function<void(const std::string& path)> change;
    bool first_marked = false;  // the first file in UTF-16 after its mark
  } cases[] = {
      {"the first cut to nothing", 0, [](const std::string& path) { ::truncate(path.c_str(), 0); }},
      {"the second cut short", 1, [](const std::string& path) { ::truncate(path.c_str(), 1000); }},
      {"the first rewritten at the same size", 0,
       [](const std::string& path) { RewriteLater(path, "z"); }},
      {"the second grown", 1,
       [](const std::string& path) { std::ofstream(path, std::ios::app) << "more\n"; }},
      {"the first, in UTF-16, cut short inside a unit", 0,
       [](const std::string& path) { ::truncate(path.c_str(), 100001); }, true},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::TestWindow window;
    window.separator = ",";
    window.rows = {dir.Write("a", c.first_marked ? Utf16WithMark(a) : a), dir.Write("b", b)};
    window.on_yield = [&] {
      if (window.yields == 2 + 5000) c.change(window.rows[c.changed]);
    };
    ErrorTrap trap(window, procedure::kPushButton8Click);
    trap.At(146);
    Pacer pacer(window);
    // Room to read both files in step, the marked one through its decoder's larger buffers.
    EXPECT_FALSE(JoinInto(dir / "joined.txt", window, trap, pacer,
                          {.buffer_budget = 2 * 1024 * 1024, .open_files = std::nullopt}))
        << c.name;
    ASSERT_EQ(window.reports.size(), 1u) << c.name;
    EXPECT_EQ(Said(window.reports[0]),
              "Changed while it was being joined: "s + window.rows[c.changed])
        << c.name;
    const std::string out = testing::ReadBytes(dir / "joined.txt");
    std::string rows;
    int r = 0;
    while (rows.size() < out.size()) {
      rows += "abc" + std::to_string(r) + ",b" + std::to_string(r) + "\r\n";
      ++r;
    }
    EXPECT_TRUE(out == rows) << c.name << ": " << r << " rows";
    // A file cut short ends the rows where it gave out; a file rewritten or grown is found
    // changed when it has given its last line, whose row is left out.
    EXPECT_GE(r, 4999) << c.name;
    EXPECT_LT(r, 50000) << c.name;
  }
}

TEST(JoinFilesHorizontal, ARowCutShortIsTakenBackAlsoWhenPartOfItIsInTheFile) {
  // Rows of 600 KiB go to the output as they are gathered; the second file changes before the
  // second row, which is then taken back out.
  const std::string line(600 * 1024, 'w');
  testing::TempDir dir;
  testing::TestWindow window;
  window.separator = ",";
  window.rows = {dir.Write("a", line + "\n" + line + "\n"), dir.Write("b", "b1\nb2\n")};
  window.on_yield = [&] {
    if (window.yields == 3) ::truncate(window.rows[1].c_str(), 3);
  };
  ErrorTrap trap(window, procedure::kPushButton8Click);
  trap.At(146);
  Pacer pacer(window);
  EXPECT_FALSE(JoinInto(dir / "joined.txt", window, trap, pacer));
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(Said(window.reports[0]), "Changed while it was being joined: "s + window.rows[1]);
  EXPECT_TRUE(testing::ReadBytes(dir / "joined.txt") == line + ",b1\r\n");
}

}  // namespace
}  // namespace weftline
