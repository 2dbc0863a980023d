/*
 * Tests StartJoiningCommand::Run, which reads a request from a TestWindow (rows, output folder,
 * direction, options), checks it, and joins the listed files into joined.txt in that folder,
 * either one after another (vertical) or side by side (horizontal), ending each output line with
 * CRLF. The window records what a run shows: messages, reports, failures, progress values and
 * texts, and busy changes. Its on_yield hook lets a test act each time the run yields, to tick
 * options, plant links or start a second run. CheckJoinRequest and PreviewJoin are also called
 * directly, so their refusals can be compared with the run's. Full disks and users without root
 * rights are set up in child processes.
 */
#include "engine/start_joining.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "common/failure.h"
#include "engine/join_preview.h"
#include "host/error_report.h"
#include "tests/support/blocking_calls.h"
#include "tests/support/other_account.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

// Every case must end in kRefused with exactly one message, no busy change, a command that is not
// joining, and the earlier result untouched. The trailing blank case shows the folder text is not
// trimmed: the folder name with a space after it does not exist, so the run refuses it.
TEST(StartJoining, RefusesAnEmptyListOrAMissingFolderAndTouchesNothing) {
  testing::TempDir dir;
  // The earlier result sits in the one folder that is valid here, so its text staying "old" shows
  // that even the "empty list" refusal deletes nothing.
  const std::string old = dir.Write("joined.txt", "old");
  const std::string input = dir.Write("a.txt", "a");
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::string folder;
    const char* message;
  } cases[] = {
      {"empty list", {}, dir.path(), "No files added."},
      {"empty folder text", {input}, "", "Folder does not exist. Please select another folder."},
      {"folder is a file", {input}, input, "Folder does not exist. Please select another folder."},
      {"missing folder",
       {input},
       dir / "nope",
       "Folder does not exist. Please select another folder."},
      {"folder text with a trailing blank",
       {input},
       dir.path() + " ",
       "Folder does not exist. Please select another folder."},
  };
  // A fresh window and command for each case, so the messages and busy changes of one case cannot
  // count for another.
  for (const auto& c : cases) {
    testing::TestWindow window;
    window.rows = c.rows;
    window.output_folder = c.folder;
    StartJoiningCommand command;
    EXPECT_EQ(command.Run(window), JoinOutcome::kRefused) << c.name;
    EXPECT_EQ(window.messages, std::vector<std::string>{c.message}) << c.name;
    // No busy change at all: these refusals come before the run turns the pointer busy.
    EXPECT_TRUE(window.busy_changes.empty()) << c.name;
    EXPECT_FALSE(command.joining()) << c.name;
    EXPECT_EQ(testing::ReadBytes(old), "old") << c.name;
  }
}

// Each file's share is its row number over the row count, times 100: 1/4 gives 25, 2/4 gives 50,
// and so on. After the last file the bar is reset to 0 with the text "Progress Bar".
TEST(StartJoining, ShowsEachFilesShareAndNameThenRestsAndSaysDone) {
  testing::TempDir dir;
  testing::TestWindow window;
  for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"})
    window.rows.push_back(dir.Write(name, name));
  window.output_folder = dir.path();
  StartJoiningCommand command;
  EXPECT_EQ(command.Run(window), JoinOutcome::kDone);
  EXPECT_EQ(window.progress_values, (std::vector<double>{25, 50, 75, 100, 0}));
  EXPECT_EQ(
      window.progress_texts,
      (std::vector<std::string>{"Processing: one.txt", "Processing: two.txt",
                                "Processing: three.txt", "Processing: four.txt", "Progress Bar"}));
  EXPECT_EQ(window.messages, std::vector<std::string>{"Done."});
  // Only the first and the last busy change are checked: busy at the start, not busy at the end.
  EXPECT_EQ(window.busy_changes.front(), true);
  EXPECT_EQ(window.busy_changes.back(), false);
  // Each input holds its own name with no line end. The vertical join ends each one with CRLF,
  // which gives four lines.
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"),
            "one.txt\r\ntwo.txt\r\nthree.txt\r\nfour.txt\r\n");
}

// "", "/" and "//" after the folder must all lead to the same dir/joined.txt. The empty report
// list shows no suffix made the output path unusable.
TEST(StartJoining, BuildsTheOutputPathWithOrWithoutATrailingSeparator) {
  for (const char* suffix : {"", "/", "//"}) {
    testing::TempDir dir;
    testing::TestWindow window;
    window.rows = {dir.Write("a.txt", "a")};
    window.output_folder = dir.path() + suffix;
    // The outcome is not checked here, only the file it wrote and the reports.
    StartJoiningCommand().Run(window);
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\n") << suffix;
    EXPECT_TRUE(window.reports.empty()) << suffix;
  }
}

// The test skips itself unless the root folder is writable and has no joined.txt yet, so it never
// overwrites a file that was there before, and it removes its own result afterwards.
TEST(StartJoining, WritesIntoTheRootFolder) {
  if (::access("/", W_OK) != 0) GTEST_SKIP() << "the root folder is not writable here";
  if (::access("/joined.txt", F_OK) == 0) GTEST_SKIP() << "/joined.txt exists already";
  testing::TempDir dir;
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a")};
  // A folder whose text is nothing but a separator.
  window.output_folder = "/";
  StartJoiningCommand().Run(window);
  EXPECT_EQ(testing::ReadBytes("/joined.txt"), "a\r\n");
  ::unlink("/joined.txt");
}

// The earlier result is read-only and longer than the new one. Reading exactly "new\r\n" shows it
// was replaced or cut to size, not overwritten in place with its old tail left behind.
TEST(StartJoining, ReplacesAReadOnlyEarlierResult) {
  testing::TempDir dir;
  const std::string old = dir.Write("joined.txt", "old result that is longer");
  ::chmod(old.c_str(), 0444);
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "new")};
  window.output_folder = dir.path();
  StartJoiningCommand().Run(window);
  EXPECT_EQ(testing::ReadBytes(old), "new\r\n");
}

// The row count that bounds the loop is taken at the start, but options and the list are read
// again for each file.
TEST(StartJoining, ReadsOptionsAndRowsAtTheMomentTheyAreNeeded) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a\n\n"), dir.Write("b.txt", "b\n\n")};
  window.output_folder = dir.path();
  // While the first file is announced, the user ticks "Remove extra enters" and adds a row,
  // which lies beyond the rows counted at the start.
  window.on_yield = [&] {
    // One progress text means the first file, a.txt, has been announced and not yet joined.
    if (window.progress_texts.size() == 1) {
      window.remove_blank = true;
      window.rows.push_back(dir.Write("c.txt", "c"));
    }
  };
  StartJoiningCommand().Run(window);
  // Without "Remove extra enters", "a\n\n" would give "a\r\n\r\n". No blank line here means the
  // option ticked during the first announcement already applied to a.txt, and c.txt, added beyond
  // the counted rows, was not joined.
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nb\r\n");
  // The second file's share is counted against the list as it is then: 2 of 3 rows.
  EXPECT_NEAR(window.progress_values[1], 200.0 / 3, 1e-9);
}

// Run is entered again, on the same command, from inside its own yields.
TEST(StartJoining, IgnoresASecondClickWhileItRuns) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a"), dir.Write("b.txt", "b")};
  window.output_folder = dir.path();
  StartJoiningCommand command;
  std::vector<JoinOutcome> inner;
  // Each yield of the outer run makes one inner call, so `inner` holds one outcome per yield. Each
  // must be kAlreadyRunning, and none may add a message.
  window.on_yield = [&] { inner.push_back(command.Run(window)); };
  EXPECT_EQ(command.Run(window), JoinOutcome::kDone);
  ASSERT_FALSE(inner.empty());
  for (JoinOutcome outcome : inner) EXPECT_EQ(outcome, JoinOutcome::kAlreadyRunning);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Done."});
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nb\r\n");
}

// A missing row gives one report, but the run goes on with c.txt and still ends with kDone and
// "Done.".
TEST(StartJoining, SaysDoneAfterReportsAndJoinsWhatItCan) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a"), dir / "missing.txt", dir.Write("c.txt", "c")};
  window.output_folder = dir.path();
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
  EXPECT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Done."});
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nc\r\n");
}

// The output does not exist when the rows are checked, yet row 2, which names its place, is still
// taken for the output.
TEST(StartJoining, NeverJoinsTheOutputIntoItself) {
  // The output is not there yet: a row that names its place is the output all the same, and
  // the join is refused before anything is written.
  for (bool horizontal : {false, true}) {
    testing::TempDir dir;
    testing::TestWindow window;
    // Both flags are set, so exactly one direction is on in each pass.
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    window.rows = {dir.Write("a.txt", "a"), dir / "joined.txt", dir.Write("b.txt", "b")};
    window.output_folder = dir.path();
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kRefused);
    // "<missing>" is what these tests expect ReadBytes to give for a file that is not there, so no
    // output was created.
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "<missing>");
    EXPECT_EQ(window.messages,
              std::vector<std::string>{"Row 2 is the output file itself: " + dir / "joined.txt"});
    EXPECT_TRUE(window.reports.empty());
  }
}

// A FIFO and a character device are both rows; each gets its own report, and the regular files
// around them are still joined.
TEST(StartJoining, RefusesFifosAndDevicesInsteadOfWaitingOnThem) {
  for (bool horizontal : {false, true}) {
    testing::TempDir dir;
    const std::string fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    testing::TestWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    window.rows = {dir.Write("a.txt", "a"), fifo, "/dev/zero", dir.Write("b.txt", "b")};
    window.output_folder = dir.path();
    StartJoiningCommand().Run(window);
    // With the window's default separator, the horizontal join puts a and b on one line as "ab".
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
    ASSERT_EQ(window.reports.size(), 2u);
    // rfind with start 0 checks only that the report begins with the expected text. Reports come
    // in row order: the FIFO first, then /dev/zero.
    EXPECT_EQ(window.reports[0].rfind("Not a regular file: " + fifo + "\r\n", 0), 0u)
        << window.reports[0];
    EXPECT_EQ(window.reports[1].rfind("Not a regular file: /dev/zero\r\n", 0), 0u)
        << window.reports[1];
  }
}

// A folder already at the output's name is neither removed nor written: it is still a folder
// afterwards, and the run gives one report about it.
TEST(StartJoining, DeletesAnOldResultButNotAFolderOfThatName) {
  testing::TempDir dir;
  ::mkdir((dir / "joined.txt").c_str(), 0755);
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a")};
  window.output_folder = dir.path();
  StartJoiningCommand().Run(window);
  struct stat st {};
  EXPECT_EQ(::stat((dir / "joined.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(window.reports.size(), 1u);  // the folder cannot be written as the output
}

// a.txt has two lines, "a" and a blank one; b.txt has one. Row 1 is "a,b". Row 2 holds only a's
// blank line, with no separator because b has run out. Had either enter option been applied, the
// blank line would have gone or an extra line end would have come.
TEST(StartJoining, HorizontalIgnoresTheEnterOptions) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.vertical = false;
  window.horizontal = true;
  window.add_enter = window.remove_blank = true;
  window.separator = ",";
  window.rows = {dir.Write("a.txt", "a\n\n"), dir.Write("b.txt", "b\n")};
  window.output_folder = dir.path();
  StartJoiningCommand().Run(window);
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a,b\r\n\r\n");
}

// No direction selected: refused before the pointer turns busy, with no report and the earlier
// result kept.
TEST(StartJoining, RefusesWhenNoDirectionIsSelectedAndKeepsTheOldResult) {
  testing::TempDir dir;
  const std::string old = dir.Write("joined.txt", "old");
  testing::TestWindow window;
  window.vertical = window.horizontal = false;
  window.rows = {dir.Write("a.txt", "a")};
  window.output_folder = dir.path();
  StartJoiningCommand command;
  EXPECT_EQ(command.Run(window), JoinOutcome::kRefused);
  EXPECT_EQ(window.messages, std::vector<std::string>{"No join direction is selected."});
  EXPECT_TRUE(window.reports.empty());
  EXPECT_TRUE(window.busy_changes.empty());
  EXPECT_FALSE(command.joining());
  EXPECT_EQ(testing::ReadBytes(old), "old");
}

// Each spelling of a row leads to the same file as the existing output: the same text, a doubled
// separator, a detour through "..", a symbolic link and a hard link. All are refused, so the
// comparison goes by the file, not the text. The message quotes the row as it was entered.
TEST(StartJoining, RefusesARowThatIsTheOutputByAnySpellingAndDeletesNothing) {
  for (bool horizontal : {false, true}) {
    testing::TempDir dir;
    const std::string old = dir.Write("out/joined.txt", "old result");
    // The two links are made once for each direction and shared by all its cases.
    ASSERT_EQ(::symlink(old.c_str(), (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(::link(old.c_str(), (dir / "hard.txt").c_str()), 0);
    struct Case {
      const char* name;
      std::string row;
    } cases[] = {
        {"the same text", old},
        {"a doubled separator", dir / "out//joined.txt"},
        {"through ..", dir / "out/../out/joined.txt"},
        {"a symbolic link", dir / "link.txt"},
        {"a hard link", dir / "hard.txt"},
    };
    for (const auto& c : cases) {
      testing::TestWindow window;
      window.vertical = !horizontal;
      window.horizontal = horizontal;
      window.rows = {dir.Write("a.txt", "a"), c.row, dir.Write("b.txt", "b")};
      window.output_folder = dir / "out";
      StartJoiningCommand command;
      EXPECT_EQ(command.Run(window), JoinOutcome::kRefused) << c.name;
      EXPECT_EQ(window.messages,
                std::vector<std::string>{"Row 2 is the output file itself: " + c.row})
          << c.name;
      EXPECT_TRUE(window.reports.empty()) << c.name;
      // Unlike the list and folder refusals, this one comes after the pointer turned busy, and the
      // run still leaves it not busy.
      EXPECT_EQ(window.busy_changes.back(), false) << c.name;
      EXPECT_FALSE(command.joining()) << c.name;
      EXPECT_EQ(testing::ReadBytes(old), "old result") << c.name;
    }
  }
}

TEST(StartJoining, ALinkAtTheOutputsNameIsTheOutputNotTheFileItLeadsTo) {
  // out/joined.txt is a link to in/a.txt: a.txt is an input like any other, joined in both
  // directions and in the preview, and the link gives way to the join. Only a row that names
  // the link itself is the output.
  for (const bool horizontal : {false, true}) {
    testing::TempDir dir;
    const std::string a = dir.Write("in/a.txt", "a\n");
    const std::string b = dir.Write("in/b.txt", "b\n");
    dir.Dir("out");
    const std::string output = dir / "out/joined.txt";
    // The link's target is relative to out/, so it leads to in/a.txt.
    ASSERT_EQ(::symlink("../in/a.txt", output.c_str()), 0);
    testing::TestWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    window.rows = {a, b};
    window.output_folder = dir / "out";
    // The preview must agree with the run: a row that the link leads to is not the output, so
    // there is no refusal.
    const JoinPreview preview = PreviewJoin(window, window, 10);
    EXPECT_EQ(testing::RefusalText(preview.refusal), "") << horizontal;
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << horizontal;
    EXPECT_TRUE(window.reports.empty()) << horizontal;
    EXPECT_EQ(testing::ReadBytes(output), horizontal ? "ab\r\n" : "a\r\nb\r\n") << horizontal;
    // a.txt keeps "a\n", and lstat shows a regular file at the output's name: the link was
    // replaced, never written through.
    EXPECT_EQ(testing::ReadBytes(a), "a\n") << horizontal;
    struct stat st {};
    ASSERT_EQ(::lstat(output.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << horizontal;

    // The link's own name, however spelled, is the output's place.
    ::unlink(output.c_str());
    // The link is made again, because the run above replaced it with a regular file.
    ASSERT_EQ(::symlink("../in/a.txt", output.c_str()), 0);
    // "out/./joined.txt" spells the link's own path, so this row is the output. The refusal leaves
    // the link in place, and reading through it still gives a.txt's "a\n".
    window.rows = {a, dir / "out/./joined.txt"};
    window.messages.clear();
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kRefused) << horizontal;
    EXPECT_EQ(window.messages, std::vector<std::string>{"Row 2 is the output file itself: " +
                                                        dir / "out/./joined.txt"});
    EXPECT_EQ(testing::ReadBytes(output), "a\n");
  }
}

// Rows 1 and 3 both name the output, which does not exist yet.
TEST(StartJoining, ARowNamingTheOutputBeforeItExistsIsRefusedAlikeInBothDirections) {
  for (const bool horizontal : {false, true}) {
    testing::TempDir dir;
    testing::TestWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    for (const std::string& row :
         {dir / "joined.txt", dir.Write("a.txt", "a"), dir / "./joined.txt"})
      window.rows.push_back(row);
    window.output_folder = dir.path();
    // CheckJoinRequest is called directly. The lambda hands it the output for dir/joined.txt once
    // the request has passed its own checks.
    ErrorTrap trap(window, procedure::kPushButton8Click);
    CheckedRequest checked;
    const JoinOutput output(dir / "joined.txt");
    const std::optional<JoinRefusal> refusal =
        CheckJoinRequest(window, window, trap, JoinTarget::kFolder, checked,
                         [&](const CheckedRequest&) { return &output; });
    ASSERT_TRUE(refusal) << horizontal;
    EXPECT_EQ(refusal->reason, JoinRefusal::Reason::kRowIsOutput);
    // Every such row, for a front that names each.
    EXPECT_EQ(refusal->rows,
              (std::vector<JoinRefusal::Row>{{1, dir / "joined.txt"}, {3, dir / "./joined.txt"}}));
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kRefused) << horizontal;
    EXPECT_EQ(window.messages,
              std::vector<std::string>{"Row 1 is the output file itself: " + dir / "joined.txt"});
    EXPECT_TRUE(window.reports.empty()) << horizontal;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "<missing>") << horizontal;
  }
}

// The row late.txt does not exist when the rows are checked; a link made later turns it into the
// output.
TEST(StartJoining, AFileThatBecomesTheOutputMidRunIsReportedAlikeInBothDirections) {
  // A link made once the rows were checked leads to the output: the vertical join finds it
  // the file it writes, the horizontal one the old result it is about to replace.
  for (const bool horizontal : {false, true}) {
    testing::TempDir dir;
    dir.Write("out/joined.txt", "old");
    testing::TestWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    const std::string late = dir / "late.txt";
    window.rows = {dir.Write("a.txt", "a"), late, dir.Write("b.txt", "b")};
    window.output_folder = dir / "out";
    window.on_yield = [&] {
      struct stat st {};
      // lstat fails until the link exists, so the link is made once, at the first yield after a
      // progress text. Its relative target resolves from dir, to out/joined.txt.
      if (!window.progress_texts.empty() && ::lstat(late.c_str(), &st) != 0)
        ASSERT_EQ(::symlink("out/joined.txt", late.c_str()), 0);
    };
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << horizontal;
    ASSERT_EQ(window.failures.size(), 1u) << horizontal;
    // The failure names the row as entered, and of_output is false: it concerns an input, not the
    // output.
    EXPECT_EQ(window.failures[0].kind, FailureKind::kInputIsOutput) << horizontal;
    EXPECT_EQ(window.failures[0].path, late) << horizontal;
    EXPECT_FALSE(window.failures[0].of_output) << horizontal;
    EXPECT_TRUE(window.reports[0].starts_with("The file to join is the output file: " + late))
        << window.reports[0];
    EXPECT_EQ(testing::ReadBytes(dir / "out/joined.txt"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
  }
}

// The FIFO is never opened for reading, not even to be rejected.
TEST(StartJoining, AFifoInTheListIsNeverOpened) {
  // A writer waits on the FIFO for a reader. The join (and its preview) reports the row and
  // leaves the writer waiting with its data: opening the FIFO would have let it write into a
  // reader that then went away.
  for (const bool horizontal : {false, true}) {
    testing::TempDir dir;
    const std::string fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
      // In the child, open for writing blocks until some reader opens the FIFO. The exit status is
      // 0 only if all five bytes are then written.
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      ::_exit(fd >= 0 && ::write(fd, "kept\n", 5) == 5 ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    // Until the writer waits in its open.
    ASSERT_TRUE(testing::AwaitSleepIn(writer, SYS_openat));
    testing::TestWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    window.rows = {dir.Write("a.txt", "a"), fifo, dir.Write("b.txt", "b")};
    window.output_folder = dir.path();
    const JoinPreview preview = PreviewJoin(window, window, 10);
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << horizontal;
    // WNOHANG returns 0 while the child has not exited. Had the join opened the FIFO, the writer's
    // open would have returned and the child could have finished.
    EXPECT_EQ(::waitpid(writer, nullptr, WNOHANG), 0) << "the writer was let go";
    ASSERT_EQ(window.reports.size(), 1u) << horizontal;
    EXPECT_TRUE(window.reports[0].starts_with("Not a regular file: " + fifo)) << window.reports[0];
    ASSERT_EQ(preview.problems.size(), 1u);
    // A preview problem renders as "path: reason".
    EXPECT_EQ(testing::FailureLine(preview.problems[0]), fifo + ": Not a regular file");
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
    // The writer still has its data for a reader of its own (one that does not wait when the
    // writer is gone).
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    pollfd ready{reader, POLLIN, 0};
    ::poll(&ready, 1, 60000);
    // Eight zeroed bytes with at most five read leave a terminating zero for EXPECT_STREQ.
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_STREQ(got, "kept\n");
    ::close(reader);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
  }
}

// What a run that ended on its output showed: its outcome, how many reports and messages,
// the pointer and the joining flag at the end, the first report's first two lines and, for a
// vertical join, the progress texts.
std::string EndOfRun(JoinOutcome outcome, const testing::TestWindow& window,
                     const StartJoiningCommand& command) {
  // The first line reads, for example, "<outcome> 1 0 0 0": outcome as an int, one report, no
  // message, the last busy change false, and the command not joining.
  std::string text =
      std::to_string(static_cast<int>(outcome)) + " " + std::to_string(window.reports.size()) +
      " " + std::to_string(window.messages.size()) + " " +
      std::to_string(window.busy_changes.back()) + " " + std::to_string(command.joining()) + "\n";
  // A report reads "reason: path\r\nin ...statement\r\r..." The inner find locates the first '\n';
  // the outer one finds the '\r' that follows it. The cut keeps "reason: path\r\nin ...statement"
  // and drops the rest.
  if (!window.reports.empty())
    text +=
        window.reports[0].substr(0, window.reports[0].find('\r', window.reports[0].find('\n'))) +
        "\n";
  // Progress texts are added only for a vertical join, so a horizontal run's expected text has
  // none.
  if (window.vertical) {
    for (const std::string& progress : window.progress_texts) text += progress + "\n";
  }
  return text;
}

// Files cannot grow beyond `bytes` in the child that runs `work`, as if the disk were full.
std::optional<std::string> RunWithFileSizeLimit(rlim_t bytes,
                                                const std::function<std::string()>& work) {
  // The first lambda sets up the child and reports success; `work` then runs under those limits.
  return testing::RunInChild(
      [bytes] {
        const rlimit limit{bytes, bytes};
        // SIGXFSZ would end the process by default; ignored, a write past the limit fails with
        // EFBIG, "File too large". Soft and hard limit are both `bytes`, so with 0 no byte can be
        // written to any file.
        return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      work);
}

// Fifty one-line files, with an output that cannot be written, either because a folder holds its
// name or because no byte may be written. The run must end with kOutputFailed, one report, no
// "Done.", a pointer that is not busy and a command that is not joining.
TEST(StartJoining, AnOutputThatCannotBeWrittenIsReportedOnceAndEndsTheRun) {
  const int kFiles = 50;
  enum class Fault { kFolderAtItsName, kFullDisk };
  struct Case {
    const char* name;
    bool horizontal;
    Fault fault;
    std::string reason;
    std::string statement;
    // For the vertical folder case the output cannot be opened once the first file is announced.
    // In the full-disk case the first file's bytes fail only at the yield before the second file,
    // so two files were begun.
    int files_begun;  // vertical: the files announced before the run ended
  } cases[] = {
      {"vertical, folder named joined.txt", false, Fault::kFolderAtItsName, "Is a directory",
       "Main.JoinFilesFSO at line 100", 1},
      {"horizontal, folder named joined.txt", true, Fault::kFolderAtItsName, "Is a directory",
       "Form1.PushButton8_Click at line 146", 0},
      // The first file is written when the run yields before the second.
      {"vertical, full disk", false, Fault::kFullDisk, "File too large",
       "Form1.PushButton8_Click at line 136", 2},
      {"horizontal, full disk", true, Fault::kFullDisk, "File too large",
       "Form1.PushButton8_Click at line 146", 0},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string output = dir / "joined.txt";
    // A neighbour file that must keep its text, showing the failure wrote nowhere else.
    const std::string victim = dir.Write("victim", "victim");
    std::vector<std::string> rows;
    for (int i = 1; i <= kFiles; ++i)
      rows.push_back(dir.Write("f" + std::to_string(i) + ".txt", "line\n"));
    auto run = [&] {
      testing::TestWindow window;
      window.vertical = !c.horizontal;
      window.horizontal = c.horizontal;
      window.rows = rows;
      window.output_folder = dir.path();
      StartJoiningCommand command;
      const JoinOutcome outcome = command.Run(window);
      return EndOfRun(outcome, window, command);
    };
    // The folder case runs in this process; the full-disk case runs in a child, so the size limit
    // never reaches the test itself.
    if (c.fault == Fault::kFolderAtItsName) ::mkdir(output.c_str(), 0755);
    const std::optional<std::string> result =
        c.fault == Fault::kFullDisk ? RunWithFileSizeLimit(0, run) : run();
    ASSERT_TRUE(result.has_value()) << c.name;
    // For the vertical folder case this gives "<kOutputFailed> 1 0 0 0\nIs a directory:
    // <dir>/joined.txt\r\nin ...Main.JoinFilesFSO...\nProcessing: f1.txt\nProgress Bar\n".
    std::string expected = std::to_string(static_cast<int>(JoinOutcome::kOutputFailed)) +
                           " 1 0 0 0\n" + c.reason + ": " + output + "\r\nin Braidmill2021/08/31." +
                           c.statement + "\n";
    // No file after the failing one was joined.
    for (int i = 1; i <= c.files_begun; ++i)
      expected += "Processing: f" + std::to_string(i) + ".txt\n";
    if (!c.horizontal) expected += "Progress Bar\n";
    EXPECT_EQ(*result, expected) << c.name;
    EXPECT_EQ(testing::ReadBytes(victim), "victim") << c.name;
  }
}

TEST(StartJoining, WhatTakesTheOutputsNameOnceTheOldOneIsGoneIsRemovedNeverWrittenThrough) {
  // Between the removal of the old result and the first write, something else takes the name:
  // another name of a file the user owns, a link to one, a FIFO. The join makes its own file
  // there, and the other file stays as it was.
  enum class Planted { kHardLink, kSymbolicLink, kFifo };
  for (const Planted planted : {Planted::kHardLink, Planted::kSymbolicLink, Planted::kFifo}) {
    for (const bool horizontal : {false, true}) {
      const std::string name = std::string(horizontal ? "horizontal, " : "vertical, ") +
                               (planted == Planted::kHardLink       ? "hard link"
                                : planted == Planted::kSymbolicLink ? "symbolic link"
                                                                    : "FIFO");
      testing::TempDir dir;
      const std::string output = dir / "joined.txt";
      const std::string victim = dir.Write("victim.txt", "PRECIOUS");
      dir.Write("joined.txt", "old result");
      testing::TestWindow window;
      window.vertical = !horizontal;
      window.horizontal = horizontal;
      window.rows = {dir.Write("a.txt", "a1\na2\n"), dir.Write("b.txt", "b1\n")};
      window.output_folder = dir.path();
      // At the first yield after the old result was removed.
      window.on_yield = [&] {
        // One progress text: the first file has been announced and, as the comment above says, the
        // old result is already gone.
        if (window.progress_texts.size() != 1) return;
        if (planted == Planted::kHardLink) ::link(victim.c_str(), output.c_str());
        if (planted == Planted::kSymbolicLink) ::symlink(victim.c_str(), output.c_str());
        if (planted == Planted::kFifo) ::mkfifo(output.c_str(), 0644);
      };
      EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << name;
      EXPECT_TRUE(window.reports.empty()) << name;
      EXPECT_EQ(testing::ReadBytes(victim), "PRECIOUS") << name;
      // Horizontal: a1 with b1, then a2 alone once b has run out. Vertical: three lines.
      EXPECT_EQ(testing::ReadBytes(output), horizontal ? "a1b1\r\na2\r\n" : "a1\r\na2\r\nb1\r\n")
          << name;
      struct stat st {};
      ASSERT_EQ(::lstat(output.c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
      // One link and a regular file: this is the run's own new file, not the victim reached
      // through a second name.
      EXPECT_EQ(st.st_nlink, 1u) << name;
    }
  }
}

TEST(StartJoining, AnOutputThatCannotBeRemovedIsWrittenOverOnlyWhenItHasNoOtherName) {
  // The folder is closed to the user's changes, so the old result cannot be removed: a file of
  // its own is written over in place; anything else is refused before a byte is written.
  enum class At { kOwnFile, kFileWithAnotherName, kFifo };
  const struct {
    const char* name;
    At at;
    std::string message;  // empty: joined
  } cases[] = {
      {"a file with one name", At::kOwnFile, ""},
      {"a file with another name", At::kFileWithAnotherName,
       "The output file cannot be removed here and has another name (a hard link), and a join "
       "never writes into a file that another name also reaches. Remove it or choose another "
       "folder: "},
      {"a FIFO", At::kFifo,
       "The output file is not a regular file and cannot be removed here. Remove it or choose "
       "another folder: "},
  };
  for (const auto& c : cases) {
    for (const bool horizontal : {false, true}) {
      testing::TempDir dir;
      ::chmod(dir.path().c_str(), 0755);
      const std::string input = dir.Write("a.txt", "a");
      ::chmod(input.c_str(), 0644);
      const std::string folder = dir.Dir("locked");
      const std::string output = folder + "/joined.txt";
      if (c.at == At::kFifo) {
        ASSERT_EQ(::mkfifo(output.c_str(), 0666), 0);
      } else {
        dir.Write("locked/joined.txt", "old result");
        ::chmod(output.c_str(), 0666);
        if (c.at == At::kFileWithAnotherName)
          ASSERT_EQ(::link(output.c_str(), (folder + "/other.txt").c_str()), 0);
      }
      struct stat before {};
      ASSERT_EQ(::lstat(output.c_str(), &before), 0);
      ::chmod(folder.c_str(), 0555);
      const std::optional<std::string> result = testing::RunUnprivileged([&] {
        testing::TestWindow window;
        window.vertical = !horizontal;
        window.horizontal = horizontal;
        window.rows = {input};
        window.output_folder = folder;
        const JoinOutcome outcome = StartJoiningCommand().Run(window);
        return std::to_string(static_cast<int>(outcome)) + " " +
               std::to_string(window.reports.size()) + " " +
               (window.messages.empty() ? "" : window.messages[0]);
      });
      ASSERT_TRUE(result.has_value());
      const std::string where = std::string(c.name) + (horizontal ? ", horizontal" : "");
      if (c.message.empty()) {
        EXPECT_EQ(*result, std::to_string(static_cast<int>(JoinOutcome::kDone)) + " 0 Done.")
            << where;
        EXPECT_EQ(testing::ReadBytes(output), "a\r\n") << where;
      } else {
        EXPECT_EQ(*result, std::to_string(static_cast<int>(JoinOutcome::kRefused)) + " 0 " +
                               c.message + output)
            << where;
        // The FIFO is not read here; a read would wait for a writer.
        if (c.at != At::kFifo) EXPECT_EQ(testing::ReadBytes(output), "old result") << where;
      }
      struct stat after {};
      ASSERT_EQ(::lstat(output.c_str(), &after), 0);
      // The same inode before and after: the own file was written over in place, and the others
      // were left where they were.
      EXPECT_EQ(after.st_ino, before.st_ino) << where;
    }
  }
}

TEST(StartJoining, AFullDiskCutsTheOutputBackToItsWholeFilesOrRows) {
  // The disk fills up at `limit` bytes, in the middle of a file or a row: what stays is the
  // files or rows that fit whole, as after a stop, never a torn line.
  auto numbered = [](const std::string& lead, int lines) {
    std::string text;
    for (int n = 0; n < lines; ++n) text += lead + std::to_string(n) + "\n";
    return text;
  };
  const struct {
    const char* name;
    bool horizontal;
    int files, lines;
    rlim_t limit;
  } cases[] = {
      // Many files wait in the output's buffer together when the write fails.
      {"vertical, small files", false, 300, 3, 1000},
      {"vertical, files larger than the buffer", false, 3, 40000, 500000},
      {"vertical, the first file", false, 3, 40000, 100},
      {"horizontal", true, 3, 60000, 700000},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    std::vector<std::string> rows;
    for (int i = 0; i < c.files; ++i)
      rows.push_back(
          dir.Write("f" + std::to_string(i), numbered("f" + std::to_string(i) + "-", c.lines)));
    // The whole result, and where each whole file or row of it ends.
    std::string whole;
    // `ends` starts at 0, so an output that keeps nothing counts as whole too.
    std::vector<std::size_t> ends = {0};
    if (c.horizontal) {
      for (int n = 0; n < c.lines; ++n) {
        for (int i = 0; i < c.files; ++i)
          whole += (i ? "," : "") + ("f" + std::to_string(i) + "-" + std::to_string(n));
        whole += "\r\n";
        ends.push_back(whole.size());
      }
    } else {
      for (int i = 0; i < c.files; ++i) {
        for (int n = 0; n < c.lines; ++n)
          whole += "f" + std::to_string(i) + "-" + std::to_string(n) + "\r\n";
        // For "vertical, small files": f0 to f9 take 18 bytes each (180 in all), f10 to f99 take
        // 21 each. Since 180 + 39 × 21 = 999 and one more file would reach 1020, a limit of 1000
        // leaves 999 bytes, files f0 to f48.
        ends.push_back(whole.size());
      }
    }
    const std::optional<std::string> result = RunWithFileSizeLimit(c.limit, [&] {
      testing::TestWindow window;
      window.vertical = !c.horizontal;
      window.horizontal = c.horizontal;
      window.separator = ",";
      window.rows = rows;
      window.output_folder = dir.path();
      const JoinOutcome outcome = StartJoiningCommand().Run(window);
      // "1 1" means the run ended with kOutputFailed and one report; the report's first line
      // follows.
      return std::to_string(outcome == JoinOutcome::kOutputFailed) + " " +
             std::to_string(window.reports.size()) + "\n" +
             (window.reports.empty() ? ""
                                     : window.reports[0].substr(0, window.reports[0].find('\r')));
    });
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_EQ(*result, "1 1\nFile too large: " + dir / "joined.txt") << c.name;
    const std::string joined = testing::ReadBytes(dir / "joined.txt");
    // compare returns 0 only if the output matches the start of the whole result.
    EXPECT_EQ(whole.compare(0, joined.size(), joined), 0) << c.name;
    EXPECT_TRUE(std::find(ends.begin(), ends.end(), joined.size()) != ends.end())
        << c.name << ": " << joined.size() << " bytes, not whole";
    // Every file or row that fitted whole stays.
    EXPECT_EQ(joined.size(), *std::prev(std::upper_bound(ends.begin(), ends.end(), c.limit)))
        << c.name;
  }
}

// A folder that everyone may write into and where each user may remove only their own files,
// as /tmp is, with the file `input` to join beside it. Its lock files go into the folder too, so
// that nothing of the test's users stays behind in the temporary folder.
struct StickyFolder {
  // The temporary folder is opened so the other account can pass through it. shared gets mode
  // 01777, writable by all with the sticky bit, and the input is readable by all.
  StickyFolder() {
    ::chmod(dir.path().c_str(), 0755);
    shared = dir.Dir("shared");
    ::chmod(shared.c_str(), 01777);
    input = dir.Write("a.txt", "a1\na2\n");
    ::chmod(input.c_str(), 0644);
  }
  // What the join of `input` into the folder by the user running it ends with: its outcome and
  // its messages.
  std::string JoinAsThisUser() const {
    ::setenv("TMPDIR", shared.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    // TMPDIR points at shared and XDG_RUNTIME_DIR is cleared just before, so the run's lock files
    // go into the folder.
    testing::TestWindow window;
    window.rows = {input};
    window.output_folder = shared;
    const JoinOutcome outcome = StartJoiningCommand().Run(window);
    // For example "<kDone> Done.", or the outcome, a refusal's message, and then each report
    // marked "report:".
    std::string text = std::to_string(static_cast<int>(outcome));
    for (const std::string& message : window.messages) text += " " + message;
    for (const std::string& report : window.reports) text += " report: " + report;
    return text;
  }

  testing::TempDir dir;
  std::string shared, input;
};

// Two parts: the other account's file at the output's name, then the other account's run while
// this user's output is being written.
TEST(StartJoining, AnotherUsersFileInAStickyFolderIsNeverWrittenOver) {
  const testing::OtherAccount other;
  // OtherAccount makes a second account, which needs root and useradd; the test skips without
  // them.
  if (!other.made()) GTEST_SKIP() << "needs root and useradd to make a second account";
  const std::string refused =
      std::to_string(static_cast<int>(JoinOutcome::kRefused)) +
      " The output file belongs to another user and cannot be removed here. Choose another "
      "folder: ";
  const std::string done = std::to_string(static_cast<int>(JoinOutcome::kDone)) + " Done.";
  // With umask 0, the file the other account writes is open to everyone, so only ownership
  // decides. The old umask is put back at the end.
  const mode_t umask_was = ::umask(0);

  {
    // The other account leaves a file open to everyone at the output's name.
    const StickyFolder folder;
    const std::string output = folder.shared + "/joined.txt";
    // other.Run runs the lambda as the other account; ASSERT_TRUE checks it gave a result.
    ASSERT_TRUE(other.Run([&] {
      std::ofstream(output) << "theirs";
      return std::string();
    }));
    // This user's join runs without root rights, so the sticky bit binds it: the file is refused
    // and keeps "theirs".
    const std::optional<std::string> result =
        testing::RunUnprivileged([&] { return folder.JoinAsThisUser(); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, refused + output);
    EXPECT_EQ(testing::ReadBytes(output), "theirs");
  }
  {
    // This user's join writes there; the other account's join into the same folder meanwhile
    // is refused by this rule, not held back by a lock of this user's.
    const StickyFolder folder;
    const std::string output = folder.shared + "/joined.txt";
    testing::TestWindow window;
    window.rows = {folder.input, folder.input};
    window.output_folder = folder.shared;
    std::optional<std::string> theirs;
    window.on_yield = [&] {
      // Once only, and only after this run's output exists, so the other account's join meets a
      // file owned by this user.
      if (theirs || testing::ReadBytes(output) == "<missing>") return;
      theirs = other.Run([&] { return folder.JoinAsThisUser(); }).value_or("no result");
    };
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
    // The other account gets the ownership refusal, not the message about another join writing
    // into the folder.
    EXPECT_EQ(theirs, refused + output);
    EXPECT_EQ(testing::ReadBytes(output), "a1\r\na2\r\na1\r\na2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(output.c_str(), &st), 0);
    // The output belongs to the user that ran this join.
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  ::umask(umask_was);
}

TEST(StartJoining, AFileThatChangesWhileJoinedSideBySideIsReportedInsteadOfDone) {
  // Changed after it was counted, a file ends the run before the old result is replaced;
  // changed once it has been read for the rows, it is found so when it has given its last
  // line, and the run ends with the whole rows before that one.
  std::string a, b, rows;
  for (int r = 0; r < 3000; ++r) {
    a += "a" + std::to_string(r) + "\n";
    b += "b" + std::to_string(r) + "\n";
    // The expected rows stop one short of the 3000 lines: the row built from a changed file's last
    // line is never written.
    if (r < 2999) rows += "a" + std::to_string(r) + ",b" + std::to_string(r) + "\r\n";
  }
  struct Case {
    const char* name;
    std::size_t changed;       // which file
    std::size_t change_after;  // progress texts shown before the change
    // The expected output: the old result, or the whole rows before the change was found.
    std::string output;
  } cases[] = {
      {"between the counting and the writing", 0, 2, "old result"},
      {"while the rows are written", 1, 3, rows},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    dir.Write("joined.txt", "old result");
    testing::TestWindow window;
    window.vertical = false;
    window.horizontal = true;
    window.separator = ",";
    window.output_folder = dir.path();
    window.rows = {dir.Write("a.txt", a), dir.Write("b.txt", b)};
    bool changed = false;
    window.on_yield = [&] {
      // Checked at each yield; the change is made once, when the given number of progress texts
      // has been shown.
      if (!changed && window.progress_texts.size() == c.change_after) {
        // Appending keeps the same file but makes it longer than when it was counted.
        std::ofstream(window.rows[c.changed], std::ios::app) << "more\n";
        changed = true;
      }
    };
    StartJoiningCommand command;
    const JoinOutcome outcome = command.Run(window);
    // kOutputFailed, one report, no message, a pointer that is not busy and a command that is not
    // joining; the report names the changed file.
    EXPECT_EQ(EndOfRun(outcome, window, command),
              std::to_string(static_cast<int>(JoinOutcome::kOutputFailed)) +
                  " 1 0 0 0\nChanged while it was being joined: " + window.rows[c.changed] +
                  "\r\nin Braidmill2021/08/31.Form1.PushButton8_Click at line 146\n")
        << c.name;
    EXPECT_TRUE(testing::ReadBytes(dir / "joined.txt") == c.output) << c.name;
  }
}

// A window whose reading of "Remove extra enters" can run a test's code: the last thing read
// before a file is joined.
class ReadHookWindow : public testing::TestWindow {
 public:
  // Counts each read of the option and runs the hook before giving the base window's answer.
  bool IsRemoveBlankOn() override {
    ++remove_blank_reads;
    if (on_remove_blank_read) on_remove_blank_read();
    return TestWindow::IsRemoveBlankOn();
  }
  int remove_blank_reads = 0;
  std::function<void()> on_remove_blank_read;
};

TEST(StartJoining, TheOutputStaysTheFileTheRunCreated) {
  // Whatever is done to the output's name during the run, the rest is never written anywhere
  // else: the run ends with one report where it sees the change.
  enum class Change { kLinkToAnotherFile, kRemoved, kAnotherFileMovedThere };
  // Between two files, inside a file, or after the run's last yield, just before the last file is
  // joined.
  enum class When { kBetweenFiles, kInsideAFile, kAfterTheLastYield };
  struct Case {
    const char* name;
    Change change;
    When when;
    std::string statement;
  } cases[] = {
      {"a link to another file, between two files", Change::kLinkToAnotherFile, When::kBetweenFiles,
       "Form1.PushButton8_Click at line 136"},
      {"removed, between two files", Change::kRemoved, When::kBetweenFiles,
       "Form1.PushButton8_Click at line 136"},
      {"another file moved there, between two files", Change::kAnotherFileMovedThere,
       When::kBetweenFiles, "Form1.PushButton8_Click at line 136"},
      {"a link to another file, inside a file", Change::kLinkToAnotherFile, When::kInsideAFile,
       "Main.JoinFilesFSO at line 108"},
      {"a link to another file, after the last yield", Change::kLinkToAnotherFile,
       When::kAfterTheLastYield, "Form1.PushButton8_Click at line 170"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string output = dir / "joined.txt";
    const std::string victim = dir.Write("victim", "victim");
    std::string lines;
    for (int i = 0; i < 1500; ++i) lines += "line\n";
    ReadHookWindow window;
    window.rows = {dir.Write("a.txt", lines), dir.Write("b.txt", "b"), dir.Write("c.txt", "c")};
    window.output_folder = dir.path();
    bool changed = false;
    // Only the first call acts. The link and the other file are made under "moved" and renamed
    // over the output's name, so the name is replaced in one step.
    auto change = [&] {
      if (changed) return;
      changed = true;
      const std::string moved = dir / "moved";
      if (c.change == Change::kLinkToAnotherFile) ::symlink(victim.c_str(), moved.c_str());
      if (c.change == Change::kAnotherFileMovedThere) dir.Write("moved", "other");
      if (c.change == Change::kRemoved) {
        ::unlink(output.c_str());
      } else {
        ::rename(moved.c_str(), output.c_str());
      }
    };
    window.on_yield = [&] {
      const std::string last =
          window.progress_texts.empty() ? std::string() : window.progress_texts.back();
      // "Processing: b.txt" is shown before b.txt is joined, so the change comes between a.txt and
      // b.txt.
      if (c.when == When::kBetweenFiles && last == "Processing: b.txt") change();
      // a.txt has 1500 lines, so the run also announces progress inside it; the change comes at
      // its thousandth line.
      if (c.when == When::kInsideAFile && last == "Processing string 1000 in file a.txt") change();
    };
    window.on_remove_blank_read = [&] {
      // With the option read once before each file, the third read comes just before c.txt, after
      // the last yield.
      if (c.when == When::kAfterTheLastYield && window.remove_blank_reads == 3) change();
    };
    StartJoiningCommand command;
    EXPECT_EQ(command.Run(window), JoinOutcome::kOutputFailed) << c.name;
    ASSERT_EQ(window.reports.size(), 1u) << c.name;
    // The report is cut at "\r\r", the end of its statement.
    EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("\r\r")),
              "The output file was moved, removed or replaced during the join: " + output +
                  "\r\nin Braidmill2021/08/31." + c.statement)
        << c.name;
    EXPECT_TRUE(window.messages.empty()) << c.name;
    EXPECT_EQ(testing::ReadBytes(victim), "victim") << c.name;
    // The last text is the reset "Progress Bar", so the one before it being b.txt shows c.txt was
    // never announced.
    if (c.when == When::kBetweenFiles) {
      // No file after the change was joined.
      EXPECT_EQ(window.progress_texts.end()[-2], "Processing: b.txt") << c.name;
    }
  }
}

TEST(StartJoining, AFolderLinkMovedDuringTheRunDoesNotSplitTheOutput) {
  testing::TempDir dir;
  dir.Dir("first");
  dir.Dir("second");
  // out is a link to first/.
  ASSERT_EQ(::symlink("first", (dir / "out").c_str()), 0);
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a"), dir.Write("b.txt", "b")};
  window.output_folder = dir / "out";
  window.on_yield = [&] {
    // The link is replaced in one step by a link of the same name to second/, once b.txt is
    // announced.
    if (!window.progress_texts.empty() && window.progress_texts.back() == "Processing: b.txt") {
      ::symlink("second", (dir / "new").c_str());
      ::rename((dir / "new").c_str(), (dir / "out").c_str());
    }
  };
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
  EXPECT_TRUE(window.reports.empty());
  // All of the output went into first/: the folder is resolved once, at the start, and never again
  // through the link.
  EXPECT_EQ(testing::ReadBytes(dir / "first/joined.txt"), "a\r\nb\r\n");
  EXPECT_EQ(testing::ReadBytes(dir / "second/joined.txt"), "<missing>");
}

TEST(StartJoining, ASecondRunIntoTheSameFolderIsRefusedAndChangesNothing) {
  for (bool horizontal : {false, true}) {
    testing::TempDir dir;
    testing::TestWindow first;
    first.vertical = !horizontal;
    first.horizontal = horizontal;
    first.rows = {dir.Write("a.txt", "a"), dir.Write("b.txt", "b")};
    // The same folder, spelled another way.
    first.output_folder = dir.path() + "/";
    testing::TestWindow second;
    second.rows = {dir.Write("c.txt", "c")};
    second.output_folder = dir.path();
    std::vector<JoinOutcome> outcomes;
    std::vector<std::string> before, after;
    first.on_yield = [&] {
      // Only one nested run, at the first yield. The output is read just before and just after it.
      if (!outcomes.empty()) return;
      before.push_back(testing::ReadBytes(dir / "joined.txt"));
      outcomes.push_back(StartJoiningCommand().Run(second));
      after.push_back(testing::ReadBytes(dir / "joined.txt"));
    };
    // The earlier result is written after the hook is set and before the first run starts.
    dir.Write("joined.txt", "old");
    EXPECT_EQ(StartJoiningCommand().Run(first), JoinOutcome::kDone);
    ASSERT_EQ(outcomes, std::vector<JoinOutcome>{JoinOutcome::kRefused});
    // The refused run changed nothing in the output.
    EXPECT_EQ(before, after);
    EXPECT_EQ(second.messages,
              std::vector<std::string>{"Another join is writing into " + dir.path() +
                                       ". Try again when it has finished."});
    EXPECT_TRUE(second.reports.empty());
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
    // Once the first run has ended, the folder is free again.
    EXPECT_EQ(StartJoiningCommand().Run(second), JoinOutcome::kDone);
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "c\r\n");
  }
}

TEST(StartJoining, NeverWritesThroughALinkAtTheOutputsName) {
  for (bool horizontal : {false, true}) {
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // The victim is writable by all, so only the refusal, not its mode, keeps it unchanged.
    const std::string victim = dir.Write("victim.txt", "victim");
    ::chmod(victim.c_str(), 0666);
    const std::string input = dir.Write("a.txt", "a");
    ::chmod(input.c_str(), 0644);
    dir.Dir("locked");
    dir.Dir("open");
    ::chmod((dir / "open").c_str(), 0777);
    // In both folders joined.txt is a link to the victim.
    for (const char* folder : {"locked", "open"})
      ::symlink(victim.c_str(), (dir / folder + "/joined.txt").c_str());
    // The user may not remove a link from a folder where they may not write; root could.
    ::chmod((dir / "locked").c_str(), 0555);
    const std::optional<std::string> result = testing::RunUnprivileged([&] {
      std::string seen;
      for (const char* folder : {"locked", "open"}) {
        testing::TestWindow window;
        window.vertical = !horizontal;
        window.horizontal = horizontal;
        window.rows = {input};
        window.output_folder = dir / folder;
        // Both joins run in one unprivileged child, first in locked/, then in open/.
        const JoinOutcome outcome = StartJoiningCommand().Run(window);
        seen += std::to_string(static_cast<int>(outcome)) + " " +
                std::to_string(window.reports.size()) + " " +
                (window.messages.empty() ? "" : window.messages[0]) + "\n";
      }
      return seen;
    });
    ASSERT_TRUE(result.has_value());
    // In locked/ the link cannot be removed, so the join is refused with no report. In open/ it is
    // removed and the join completes.
    EXPECT_EQ(*result,
              std::to_string(static_cast<int>(JoinOutcome::kRefused)) +
                  " 0 The output file is a link that cannot be removed here, and a join never "
                  "writes through a link. Remove the link or choose another folder: " +
                  dir / "locked/joined.txt" + "\n" +
                  std::to_string(static_cast<int>(JoinOutcome::kDone)) + " 0 Done.\n");
    EXPECT_EQ(testing::ReadBytes(victim), "victim");
    // A link the user may remove is removed, and the result takes its place.
    EXPECT_EQ(testing::ReadBytes(dir / "open/joined.txt"), "a\r\n");
    struct stat st {};
    EXPECT_EQ(::lstat((dir / "open/joined.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
  }
}

TEST(StartJoining, ReportsNameTheFileTheyConcern) {
  for (bool horizontal : {false, true}) {
    testing::TempDir dir;
    testing::TestWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    const std::string missing = dir / "missing.txt";
    window.rows = {dir.Write("a.txt", "a"), missing};
    window.output_folder = dir.path();
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
    ASSERT_EQ(window.reports.size(), 1u);
    // The report is cut before "Please". Its first lines name the missing row, then the statement,
    // which depends on the direction.
    EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("Please")),
              "No such file or directory: " + missing + "\r\n" +
                  (horizontal ? "in Braidmill2021/08/31.Form1.PushButton8_Click at line 146\r\r"
                              : "in Braidmill2021/08/31.Main.JoinFilesFSO at line 102\r\r"));
  }
}

// A window whose reads of the request can be made to fail, one at a time.
class FailingWindow : public testing::TestWindow {
 public:
  // The request reads a window makes. `failing` selects the one that throws, every time it is
  // made.
  enum class Read { kNone, kRowCount, kFolder, kDirection, kOptions, kRowText };
  Read failing = Read::kNone;

  int RowCount() override {
    Fail(Read::kRowCount);
    return TestWindow::RowCount();
  }
  std::string RowText(int row) override {
    Fail(Read::kRowText);
    return TestWindow::RowText(row);
  }
  std::string OutputFolderText() override {
    Fail(Read::kFolder);
    return TestWindow::OutputFolderText();
  }
  bool IsVerticalSelected() override {
    Fail(Read::kDirection);
    return TestWindow::IsVerticalSelected();
  }
  JoinOptions Options() override {
    Fail(Read::kOptions);
    return TestWindow::Options();
  }

 private:
  // No override passes kNone, so with kNone nothing throws.
  void Fail(Read read) const {
    if (read == failing) throw Failure("Read failed");
  }
};

// The cases show the order of the checks: no files, then the folder (for a folder target only),
// then the direction, then the output name, then a row that is the output.
TEST(CheckJoinRequest, MakesTheRefusalsOfARunInItsOrderForEachTarget) {
  testing::TempDir dir;
  const std::string a = dir.Write("a.txt", "a");
  const std::string b = dir.Write("b.txt", "b");
  const std::string output = dir.Write("joined.txt", "old");
  using Reason = JoinRefusal::Reason;
  // Shorthand for "no refusal" in the cases.
  constexpr auto kNone = std::nullopt;
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::string folder;
    bool vertical;
    std::string output_name;
    // The refusal for a folder, a stream and memory.
    std::optional<Reason> folder_refusal, stream_refusal, memory_refusal;
  } cases[] = {
      {"nothing right",
       {},
       dir / "nope",
       false,
       "x/y",
       Reason::kNoFiles,
       Reason::kNoFiles,
       Reason::kNoFiles},
      {"no folder, no direction",
       {a},
       dir / "nope",
       false,
       "x/y",
       Reason::kNoFolder,
       Reason::kNoDirection,
       Reason::kNoDirection},
      {"no direction, a bad name",
       {a},
       dir.path(),
       false,
       "x/y",
       Reason::kNoDirection,
       Reason::kNoDirection,
       Reason::kNoDirection},
      {"a bad name, a row that is the output",
       {a, output},
       dir.path(),
       true,
       "..",
       Reason::kOutputName,
       Reason::kOutputName,
       Reason::kOutputName},
      {"a row that is the output",
       {a, dir / "./joined.txt"},
       dir.path(),
       true,
       "joined.txt",
       Reason::kRowIsOutput,
       kNone,
       Reason::kRowIsOutput},
      {"a row that is the output of a missing folder",
       {a},
       dir / "nope",
       true,
       "a.txt",
       Reason::kNoFolder,
       kNone,
       kNone},
      {"a row that is the output under another name",
       {b, a},
       dir.path(),
       true,
       "a.txt",
       Reason::kRowIsOutput,
       kNone,
       Reason::kRowIsOutput},
      {"nothing wrong", {a, a}, dir.path(), true, "joined.txt", kNone, kNone, kNone},
  };
  for (const Case& c : cases) {
    for (const JoinTarget target :
         {JoinTarget::kFolder, JoinTarget::kStream, JoinTarget::kMemory}) {
      // The expected refusal for this target.
      const std::optional<Reason> expected = target == JoinTarget::kFolder   ? c.folder_refusal
                                             : target == JoinTarget::kStream ? c.stream_refusal
                                                                             : c.memory_refusal;
      const std::string context =
          std::string(c.name) + ", target " + std::to_string(static_cast<int>(target));
      testing::TestWindow window;
      window.rows = c.rows;
      window.output_folder = c.folder;
      window.vertical = c.vertical;
      window.options.output_name = c.output_name;
      ErrorTrap trap(window, procedure::kPushButton8Click);
      CheckedRequest checked;
      // Counts calls to the output callback, which must be called once exactly when the request
      // passed its checks.
      int asked = 0;
      std::optional<JoinOutput> held;
      // A stream run's output is its stream, here a pipe that no row names.
      int pipe_ends[2];
      // One pipe for each pass, so every stream output has a live write end. Both ends are closed
      // after the check.
      ASSERT_EQ(::pipe(pipe_ends), 0);
      const std::optional<JoinRefusal> refusal = CheckJoinRequest(
          window, window, trap, target, checked, [&](const CheckedRequest& r) -> const JoinOutput* {
            ++asked;
            // emplace keeps the output in `held`, so the pointer returned stays valid after the
            // lambda ends.
            if (target == JoinTarget::kStream)
              return &held.emplace(JoinOutput::ToStream(pipe_ends[1], "pipe", LineEnd::kCrLf));
            const std::optional<std::string> path =
                RequestedOutputPath(window.output_folder, r.options);
            // nullptr when RequestedOutputPath gives no path for the folder and options.
            return path ? &held.emplace(*path) : nullptr;
          });
      ::close(pipe_ends[0]);
      ::close(pipe_ends[1]);
      EXPECT_EQ(refusal ? std::optional(refusal->reason) : std::nullopt, expected) << context;
      // The output is prepared only for a request that passed its own checks.
      const bool passed = !refusal || refusal->reason == Reason::kRowIsOutput;
      // kRowIsOutput comes after the output is prepared, so it still counts as passed.
      EXPECT_EQ(asked, passed ? 1 : 0) << context;
      if (passed) {
        // Each passing case selects vertical, and its output name is the one given.
        EXPECT_EQ(checked.direction, JoinDirection::kVertical) << context;
        EXPECT_EQ(checked.options.output_name, c.output_name) << context;
      }
      if (refusal && refusal->reason == Reason::kRowIsOutput) {
        // In every such case here the output is row 2, and the message quotes its text as entered.
        EXPECT_EQ(refusal->message.text(), "Row 2 is the output file itself: " + window.rows[1])
            << context;
        // The file is named apart from the text, for a front that quotes it.
        EXPECT_EQ(refusal->message.path(), window.rows[1]) << context;
      }
      EXPECT_TRUE(window.reports.empty()) << context;
      EXPECT_TRUE(window.messages.empty()) << context;
    }
  }
  // The check itself writes nothing: the earlier result keeps "old".
  EXPECT_EQ(testing::ReadBytes(output), "old");
}

// Each failed read gives one report under its own statement, and a refusal as if that read had
// found a bad value.
TEST(CheckJoinRequest, AFailedReadIsReportedUnderItsStatementAndRefusesAsItsTestWould) {
  testing::TempDir dir;
  using Read = FailingWindow::Read;
  using Reason = JoinRefusal::Reason;
  const std::string output = dir.Write("joined.txt", "old");
  struct Case {
    Read read;
    int line;
    std::optional<Reason> refusal;
  } cases[] = {
      {Read::kRowCount, 104, Reason::kNoFiles},
      {Read::kFolder, 110, Reason::kNoFolder},
      {Read::kDirection, 160, Reason::kNoDirection},
      {Read::kOptions, 176, Reason::kOutputName},
      // The rows compared with the output: the comparison is left, and nothing is refused.
      {Read::kRowText, 164, std::nullopt},
  };
  for (const Case& c : cases) {
    FailingWindow window;
    // Row 2 is the output, so this request would be refused for it if all reads succeeded.
    window.rows = {dir.Write("a.txt", "a"), output};
    window.output_folder = dir.path();
    window.failing = c.read;
    ErrorTrap trap(window, procedure::kPushButton8Click);
    CheckedRequest checked;
    const JoinOutput held(output);
    const std::optional<JoinRefusal> refusal =
        CheckJoinRequest(window, window, trap, JoinTarget::kFolder, checked,
                         [&](const CheckedRequest&) { return &held; });
    // With the row texts failing, the comparison is skipped and the request passes.
    EXPECT_EQ(refusal ? std::optional(refusal->reason) : std::nullopt, c.refusal) << c.line;
    ASSERT_EQ(window.reports.size(), 1u) << c.line;
    // Reports name the statement and end it with "\r\r".
    EXPECT_NE(window.reports[0].find(
                  "Read failed\r\nin Braidmill2021/08/31.Form1.PushButton8_Click at line " +
                  std::to_string(c.line) + "\r\r"),
              std::string::npos)
        << window.reports[0];
  }
}

TEST(StartJoining, NamesTheFileOfEachMessageAndProgressTextApart) {
  testing::TempDir dir;
  const std::string a = dir.Write("in/a.txt", "a");
  testing::TestWindow window;
  window.rows = {a};
  window.output_folder = dir.path();
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
  EXPECT_EQ(window.progress_texts, (std::vector<std::string>{"Processing: a.txt", "Progress Bar"}));
  // progress_files names each text's file apart from the text; the reset has none.
  EXPECT_EQ(window.progress_files, (std::vector<std::string>{"a.txt", ""}));

  // A row that is the output: the row's text is the file the refusal names.
  window.rows = {a, dir / "in/../joined.txt"};
  window.messages.clear();
  window.message_files.clear();
  // The row goes through in/ and back out with "..", so it names dir/joined.txt, the output.
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kRefused);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Row 2 is the output file itself: " +
                                                      dir / "in/../joined.txt"});
  // message_files holds the row's text as entered, not a resolved path.
  EXPECT_EQ(window.message_files, std::vector<std::string>{dir / "in/../joined.txt"});
}

}  // namespace
}  // namespace weftline
