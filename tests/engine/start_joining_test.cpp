#include "engine/start_joining.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

TEST(StartJoining, RefusesAnEmptyListOrAMissingFolderAndTouchesNothing) {
  testing::TempDir dir;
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
  for (const auto& c : cases) {
    testing::TestWindow window;
    window.rows = c.rows;
    window.output_folder = c.folder;
    StartJoiningCommand command;
    EXPECT_EQ(command.PushButton8_Click(window), JoinOutcome::kRefused) << c.name;
    EXPECT_EQ(window.messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_TRUE(window.busy_changes.empty()) << c.name;
    EXPECT_FALSE(command.joining()) << c.name;
    EXPECT_EQ(testing::ReadBytes(old), "old") << c.name;
  }
}

TEST(StartJoining, ShowsEachFilesShareAndNameThenRestsAndSaysDone) {
  testing::TempDir dir;
  testing::TestWindow window;
  for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"})
    window.rows.push_back(dir.Write(name, name));
  window.output_folder = dir.path();
  StartJoiningCommand command;
  EXPECT_EQ(command.PushButton8_Click(window), JoinOutcome::kDone);
  EXPECT_EQ(window.progress_values, (std::vector<double>{25, 50, 75, 100, 0}));
  EXPECT_EQ(
      window.progress_texts,
      (std::vector<std::string>{"Processing: one.txt", "Processing: two.txt",
                                "Processing: three.txt", "Processing: four.txt", "Progress Bar"}));
  EXPECT_EQ(window.messages, std::vector<std::string>{"Done."});
  EXPECT_EQ(window.busy_changes.front(), true);
  EXPECT_EQ(window.busy_changes.back(), false);
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"),
            "one.txt\r\ntwo.txt\r\nthree.txt\r\nfour.txt\r\n");
}

TEST(StartJoining, BuildsTheOutputPathWithOrWithoutATrailingSeparator) {
  for (const char* suffix : {"", "/", "//"}) {
    testing::TempDir dir;
    testing::TestWindow window;
    window.rows = {dir.Write("a.txt", "a")};
    window.output_folder = dir.path() + suffix;
    StartJoiningCommand().PushButton8_Click(window);
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\n") << suffix;
    EXPECT_TRUE(window.reports.empty()) << suffix;
  }
}

TEST(StartJoining, WritesIntoTheRootFolder) {
  if (::access("/", W_OK) != 0) GTEST_SKIP() << "the root folder is not writable here";
  if (::access("/joined.txt", F_OK) == 0) GTEST_SKIP() << "/joined.txt exists already";
  testing::TempDir dir;
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a")};
  window.output_folder = "/";
  StartJoiningCommand().PushButton8_Click(window);
  EXPECT_EQ(testing::ReadBytes("/joined.txt"), "a\r\n");
  ::unlink("/joined.txt");
}

TEST(StartJoining, ReplacesAReadOnlyEarlierResult) {
  testing::TempDir dir;
  const std::string old = dir.Write("joined.txt", "old result that is longer");
  ::chmod(old.c_str(), 0444);
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "new")};
  window.output_folder = dir.path();
  StartJoiningCommand().PushButton8_Click(window);
  EXPECT_EQ(testing::ReadBytes(old), "new\r\n");
}

TEST(StartJoining, ReadsOptionsAndRowsAtTheMomentTheyAreNeeded) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a\n\n"), dir.Write("b.txt", "b\n\n")};
  window.output_folder = dir.path();
  // While the first file is announced, the user ticks "Remove extra enters" and adds a row,
  // which lies beyond the rows counted at the start.
  window.on_yield = [&] {
    if (window.progress_texts.size() == 1) {
      window.remove_blank = true;
      window.rows.push_back(dir.Write("c.txt", "c"));
    }
  };
  StartJoiningCommand().PushButton8_Click(window);
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nb\r\n");
  // The second file's share is counted against the list as it is then: 2 of 3 rows.
  EXPECT_NEAR(window.progress_values[1], 200.0 / 3, 1e-9);
}

TEST(StartJoining, IgnoresASecondClickWhileItRuns) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a"), dir.Write("b.txt", "b")};
  window.output_folder = dir.path();
  StartJoiningCommand command;
  std::vector<JoinOutcome> inner;
  window.on_yield = [&] { inner.push_back(command.PushButton8_Click(window)); };
  EXPECT_EQ(command.PushButton8_Click(window), JoinOutcome::kDone);
  ASSERT_FALSE(inner.empty());
  for (JoinOutcome outcome : inner) EXPECT_EQ(outcome, JoinOutcome::kAlreadyRunning);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Done."});
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nb\r\n");
}

TEST(StartJoining, SaysDoneAfterReportsAndJoinsWhatItCan) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a"), dir / "missing.txt", dir.Write("c.txt", "c")};
  window.output_folder = dir.path();
  EXPECT_EQ(StartJoiningCommand().PushButton8_Click(window), JoinOutcome::kDone);
  EXPECT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Done."});
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nc\r\n");
}

TEST(StartJoining, NeverJoinsTheOutputIntoItself) {
  for (bool horizontal : {false, true}) {
    testing::TempDir dir;
    testing::TestWindow window;
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    window.rows = {dir.Write("a.txt", "a"), dir / "joined.txt", dir.Write("b.txt", "b")};
    window.output_folder = dir.path();
    StartJoiningCommand().PushButton8_Click(window);
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
    EXPECT_LE(window.reports.size(), 1u);
  }
}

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
    StartJoiningCommand().PushButton8_Click(window);
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
    ASSERT_EQ(window.reports.size(), 2u);
    for (const std::string& report : window.reports)
      EXPECT_EQ(report.rfind("Not a regular file\r\n", 0), 0u) << report;
  }
}

TEST(StartJoining, DeletesAnOldResultButNotAFolderOfThatName) {
  testing::TempDir dir;
  ::mkdir((dir / "joined.txt").c_str(), 0755);
  testing::TestWindow window;
  window.rows = {dir.Write("a.txt", "a")};
  window.output_folder = dir.path();
  StartJoiningCommand().PushButton8_Click(window);
  struct stat st {};
  EXPECT_EQ(::stat((dir / "joined.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(window.reports.size(), 1u);  // the folder cannot be written as the output
}

TEST(StartJoining, HorizontalIgnoresTheEnterOptions) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.vertical = false;
  window.horizontal = true;
  window.add_enter = window.remove_blank = true;
  window.separator = ",";
  window.rows = {dir.Write("a.txt", "a\n\n"), dir.Write("b.txt", "b\n")};
  window.output_folder = dir.path();
  StartJoiningCommand().PushButton8_Click(window);
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a,b\r\n\r\n");
}

TEST(StartJoining, NoDirectionSelectedJoinsNothingButSaysDone) {
  testing::TempDir dir;
  testing::TestWindow window;
  window.vertical = window.horizontal = false;
  window.rows = {dir.Write("a.txt", "a")};
  window.output_folder = dir.path();
  EXPECT_EQ(StartJoiningCommand().PushButton8_Click(window), JoinOutcome::kDone);
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "<missing>");
  EXPECT_EQ(window.messages, std::vector<std::string>{"Done."});
}

}  // namespace
}  // namespace weftline
