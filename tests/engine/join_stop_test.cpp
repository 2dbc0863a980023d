// Stopping a running join: driven through the window's yields, where a stop request arrives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/file_handle.h"
#include "engine/line_writer.h"
#include "engine/start_joining.h"
#include "engine/vertical_join.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

// `count` lines "<prefix><n>", each ending with LF.
std::string Lines(const std::string& prefix, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += prefix + std::to_string(n) + "\n";
  return text;
}

// The same lines as the join writes them, each ending with CR LF.
std::string CrLfLines(const std::string& prefix, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += prefix + std::to_string(n) + "\r\n";
  return text;
}

// A run of the command whose window asks for a stop at the yield where `stop_here` first says
// so; it sees the window as the yield leaves it.
struct StoppedRun {
  JoinOutcome outcome;
  testing::TestWindow window;
  std::string output;  // joined.txt afterwards, "<missing>" when there is none
};

class JoinStopTest : public ::testing::Test {
 protected:
  // Runs the command over `rows` into the test folder, which holds an earlier result "old".
  StoppedRun Run(const std::vector<std::string>& rows, bool horizontal,
                 const std::function<bool(const testing::TestWindow&)>& stop_here,
                 bool add_enter = false) {
    dir_.Write("out/joined.txt", "old");
    StoppedRun run{};
    run.window.rows = rows;
    run.window.output_folder = dir_ / "out";
    run.window.vertical = !horizontal;
    run.window.horizontal = horizontal;
    run.window.add_enter = add_enter;
    run.window.separator = ",";
    run.window.on_yield = [&run, &stop_here] {
      if (!run.window.stop_requested && stop_here(run.window)) run.window.stop_requested = true;
    };
    StartJoiningCommand command;
    run.outcome = command.Run(run.window);
    EXPECT_FALSE(command.joining());
    EXPECT_EQ(run.window.work_depth, 0);
    run.output = testing::ReadBytes(dir_ / "out/joined.txt");
    return run;
  }

  // Stops at the `k`-th yield of the run, counted from 1.
  static std::function<bool(const testing::TestWindow&)> AtYield(int k) {
    return [k](const testing::TestWindow& w) { return w.yields == k; };
  }

  // Stops at the first yield after the progress text has become `text`.
  static std::function<bool(const testing::TestWindow&)> After(const std::string& text) {
    return [text](const testing::TestWindow& w) {
      return !w.progress_texts.empty() && w.progress_texts.back() == text;
    };
  }

  // Expects the end of a stopped run: progress and pointer at rest, "Stopped." and nothing
  // else said.
  static void ExpectStoppedAndAtRest(const StoppedRun& run) {
    EXPECT_EQ(run.outcome, JoinOutcome::kStopped);
    EXPECT_EQ(run.window.messages, std::vector<std::string>{"Stopped."});
    EXPECT_TRUE(run.window.reports.empty());
    ASSERT_FALSE(run.window.progress_values.empty());
    EXPECT_EQ(run.window.progress_values.back(), 0);
    EXPECT_EQ(run.window.progress_texts.back(), "Progress Bar");
    ASSERT_FALSE(run.window.busy_changes.empty());
    EXPECT_FALSE(run.window.busy_changes.back());
  }

  testing::TempDir dir_;
};

TEST_F(JoinStopTest, VerticalKeepsTheWholeFilesWrittenAndNoPartOfTheFileUnderWay) {
  const std::vector<std::string> rows = {dir_.Write("a.txt", Lines("a", 2500)),
                                         dir_.Write("b.txt", Lines("b", 3000)),
                                         dir_.Write("c.txt", Lines("c", 1200))};
  const std::string a = CrLfLines("a", 2500), b = CrLfLines("b", 3000);
  struct Case {
    const char* name;
    std::function<bool(const testing::TestWindow&)> stop_here;
    bool add_enter;
    std::string expected;
  } cases[] = {
      // Before the old result is deleted: it stays as it was.
      {"first yield", AtYield(1), false, "old"},
      // Deleted, and the first file not begun: no output at all.
      {"before the first file", After("Processing: a.txt"), false, "<missing>"},
      // In the middle of the first file: the output is taken back to nothing.
      {"inside the first file", After("Processing string 1000 in file a.txt"), false, ""},
      {"inside the second file", After("Processing string 2000 in file b.txt"), false, a},
      // The empty line after each file belongs to that file.
      {"inside the second file, add enter", After("Processing string 1000 in file b.txt"), true,
       a + "\r\n"},
      {"before the third file", After("Processing: c.txt"), false, a + b},
      {"inside the last file", After("Processing string 1000 in file c.txt"), false, a + b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StoppedRun run = Run(rows, false, c.stop_here, c.add_enter);
    ExpectStoppedAndAtRest(run);
    EXPECT_EQ(run.output.size(), c.expected.size());
    EXPECT_TRUE(run.output == c.expected);
  }
}

TEST_F(JoinStopTest, VerticalStoppedAtAnyYieldHoldsWholeFilesOnly) {
  const std::vector<std::string> rows = {dir_.Write("a.txt", Lines("a", 2100)),
                                         dir_.Write("b.txt", Lines("b", 1500)),
                                         dir_.Write("c.txt", Lines("c", 10))};
  const std::string a = CrLfLines("a", 2100), b = CrLfLines("b", 1500), c = CrLfLines("c", 10);
  const std::vector<std::string> whole = {"old", "<missing>", "", a, a + b, a + b + c};
  const StoppedRun full = Run(rows, false, [](const testing::TestWindow&) { return false; });
  ASSERT_EQ(full.outcome, JoinOutcome::kDone);
  ASSERT_EQ(full.output, a + b + c);
  std::size_t longest = 0;
  for (int k = 1; k <= full.window.yields; ++k) {
    SCOPED_TRACE(k);
    const StoppedRun run = Run(rows, false, AtYield(k));
    ExpectStoppedAndAtRest(run);
    EXPECT_NE(std::find(whole.begin(), whole.end(), run.output), whole.end())
        << run.output.size() << " bytes";
    // A later stop never keeps less.
    if (run.output != "old" && run.output != "<missing>") {
      EXPECT_GE(run.output.size(), longest);
      longest = run.output.size();
    }
  }
  EXPECT_EQ(longest, (a + b).size());  // a stop at the last file's yield keeps a and b
}

TEST(JoinOutputCutBack, TakesTheOutputBackToAPositionWrittenOrStillInMemory) {
  // A file starts wherever the one before it ended: on disk, in the buffer, or after bytes the
  // kernel copied.
  testing::TempDir dir;
  const std::string source = dir.Write("source", std::string(100000, 'k'));
  JoinOutput output(dir / "joined.txt");
  output.Open();
  EXPECT_EQ(output.Position(), 0u);
  output.writer().Write("first\r\n");  // still in memory
  const std::uint64_t after_first = output.Position();
  EXPECT_EQ(after_first, 7u);
  const FileHandle in = OpenInput(source);
  // Flushes "first" and copies the rest by the kernel, or writes it where it cannot.
  std::size_t copied = output.writer().CopyFromFile(in.get(), 0, 100000);
  if (copied < 100000) output.writer().Write(std::string(100000 - copied, 'k'));
  const std::uint64_t after_copy = output.Position();
  EXPECT_EQ(after_copy, 100007u);
  output.writer().Write("partial");
  output.CutBackTo(after_copy);
  EXPECT_EQ(output.Position(), after_copy);
  output.writer().Write("next\r\n");  // the next write lands at the cut
  output.Close();
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"),
            "first\r\n" + std::string(100000, 'k') + "next\r\n");

  JoinOutput again(dir / "joined.txt");
  again.Open();
  again.writer().Write("gone");
  again.CutBackTo(0);
  again.Close();
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "");
}

int kernel_copies = 0;

ssize_t CountedCopy(int in, off64_t* in_offset, int out, off64_t* out_offset, std::size_t size,
                    unsigned flags) {
  ++kernel_copies;
  return ::copy_file_range(in, in_offset, out, out_offset, size, flags);
}

// The type of a network file system whose server copies, for every file.
long OnNfs(int) { return 0x6969; }

TEST_F(JoinStopTest, VerticalTakesBackTheFileUnderWayAlsoWhenItsLinesAreCopiedAsTheyLie) {
  // Lines ending in CR LF go to the output in whole reads, or are copied by the kernel (which
  // the streams prefer on a network file system, as the output seems to lie on here): the cut
  // must find the file's start all the same, with what came before it still in memory or
  // already on disk.
  const KernelCopy replaced = ReplaceKernelCopy(CountedCopy);
  const FileSystemTypeOf replaced_type = ReplaceFileSystemType(OnNfs);
  // Lines of 100 bytes: the thousand lines between two yields are past the least copy.
  const std::string a = CrLfLines(std::string(100, 'a'), 2500);
  const std::string b = CrLfLines(std::string(100, 'b'), 3000);
  const std::vector<std::string> rows = {dir_.Write("a.txt", a), dir_.Write("b.txt", b),
                                         dir_.Write("short.txt", "s\r\n"),
                                         dir_.Write("c.txt", CrLfLines("c", 1500))};
  struct Case {
    const char* stop_at;
    std::string expected;
  } cases[] = {
      {"Processing string 1000 in file a.txt", ""},
      {"Processing string 2000 in file b.txt", a},
      {"Processing string 1000 in file c.txt", a + b + "s\r\n"},
  };
  kernel_copies = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop_at);
    const StoppedRun run = Run(rows, false, After(c.stop_at));
    ExpectStoppedAndAtRest(run);
    EXPECT_EQ(run.output.size(), c.expected.size());
    EXPECT_TRUE(run.output == c.expected);
  }
  ReplaceKernelCopy(replaced);
  ReplaceFileSystemType(replaced_type);
  EXPECT_GT(kernel_copies, 0);
}

TEST_F(JoinStopTest, HorizontalStoppedWhileCountingLeavesTheOldResult) {
  const std::vector<std::string> rows = {dir_.Write("a.txt", Lines("a", 5)),
                                         dir_.Write("b.txt", Lines("b", 3)),
                                         dir_.Write("c.txt", Lines("c", 4))};
  for (const char* text : {"Processing: a.txt", "Processing: b.txt", "Processing: c.txt"}) {
    SCOPED_TRACE(text);
    const StoppedRun run = Run(rows, true, After(text));
    ExpectStoppedAndAtRest(run);
    EXPECT_EQ(run.output, "old");
  }
}

TEST_F(JoinStopTest, HorizontalStoppedWhileWritingKeepsTheWholeRowsWritten) {
  const std::vector<std::string> rows = {dir_.Write("a.txt", Lines("a", 2500)),
                                         dir_.Write("b.txt", Lines("b", 1200))};
  std::vector<std::string> full_rows;
  for (int n = 1; n <= 2500; ++n) {
    std::string row = "a" + std::to_string(n);
    if (n <= 1200) row += ",b" + std::to_string(n);
    full_rows.push_back(row + "\r\n");
  }
  const auto first_rows = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += full_rows[i];
    return text;
  };
  // "Processing string 1000" is shown after row 1000 (from 0) is written; the row after it is
  // the next yield's.
  const StoppedRun run = Run(rows, true, After("Processing string 1000 in file joined.txt"));
  ExpectStoppedAndAtRest(run);
  EXPECT_TRUE(run.output == first_rows(1001)) << run.output.size() << " bytes";

  // At every yield of a small join: nothing, or the first rows whole.
  const std::vector<std::string> small = {dir_.Write("x.txt", "x1\nx2\nx3\n"),
                                          dir_.Write("y.txt", "y1\n")};
  const std::vector<std::string> whole = {"old", "<missing>", "x1,y1\r\n", "x1,y1\r\nx2\r\n",
                                          "x1,y1\r\nx2\r\nx3\r\n"};
  const StoppedRun full = Run(small, true, [](const testing::TestWindow&) { return false; });
  ASSERT_EQ(full.output, whole.back());
  std::vector<std::string> seen;
  for (int k = 1; k <= full.window.yields; ++k) {
    SCOPED_TRACE(k);
    const StoppedRun stopped = Run(small, true, AtYield(k));
    ExpectStoppedAndAtRest(stopped);
    EXPECT_NE(std::find(whole.begin(), whole.end(), stopped.output), whole.end()) << stopped.output;
    seen.push_back(stopped.output);
  }
  // Every prefix but the whole output is reached by some stop.
  for (std::size_t i = 0; i + 1 < whole.size(); ++i)
    EXPECT_NE(std::find(seen.begin(), seen.end(), whole[i]), seen.end()) << whole[i];
}

TEST_F(JoinStopTest, TheJoinCountsAsRunningWorkAtEveryYield) {
  // Only running work can be stopped: the front is told when the join begins and ends.
  for (const bool horizontal : {false, true}) {
    SCOPED_TRACE(horizontal);
    std::vector<int> depths;
    const std::vector<std::string> rows = {dir_.Write("a.txt", Lines("a", 2100)),
                                           dir_.Write("b.txt", "b\n")};
    const StoppedRun run = Run(rows, horizontal, [&depths](const testing::TestWindow& w) {
      depths.push_back(w.work_depth);
      return false;
    });
    EXPECT_EQ(run.outcome, JoinOutcome::kDone);
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(std::count(depths.begin(), depths.end(), 1), static_cast<long>(depths.size()));
  }
}

}  // namespace
}  // namespace weftline
