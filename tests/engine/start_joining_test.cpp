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
    EXPECT_EQ(command.Run(window), JoinOutcome::kRefused) << c.name;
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
  EXPECT_EQ(command.Run(window), JoinOutcome::kDone);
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
    StartJoiningCommand().Run(window);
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
  StartJoiningCommand().Run(window);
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
  StartJoiningCommand().Run(window);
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
  StartJoiningCommand().Run(window);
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
  window.on_yield = [&] { inner.push_back(command.Run(window)); };
  EXPECT_EQ(command.Run(window), JoinOutcome::kDone);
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
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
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
    StartJoiningCommand().Run(window);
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
    StartJoiningCommand().Run(window);
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), horizontal ? "ab\r\n" : "a\r\nb\r\n");
    ASSERT_EQ(window.reports.size(), 2u);
    EXPECT_EQ(window.reports[0].rfind("Not a regular file: " + fifo + "\r\n", 0), 0u)
        << window.reports[0];
    EXPECT_EQ(window.reports[1].rfind("Not a regular file: /dev/zero\r\n", 0), 0u)
        << window.reports[1];
  }
}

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

TEST(StartJoining, RefusesARowThatIsTheOutputByAnySpellingAndDeletesNothing) {
  for (bool horizontal : {false, true}) {
    testing::TempDir dir;
    const std::string old = dir.Write("out/joined.txt", "old result");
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
      EXPECT_EQ(window.busy_changes.back(), false) << c.name;
      EXPECT_FALSE(command.joining()) << c.name;
      EXPECT_EQ(testing::ReadBytes(old), "old result") << c.name;
    }
  }
}

TEST(StartJoining, AnOutputThatCannotBeWrittenIsReportedOnceAndEndsTheRun) {
  const int kFiles = 50;
  struct Case {
    const char* name;
    bool horizontal;
    bool full_disk;  // else a folder stands where the output should be
    std::string reason;
  } cases[] = {
      {"vertical, folder named joined.txt", false, false, "Is a directory"},
      {"horizontal, folder named joined.txt", true, false, "Is a directory"},
      {"vertical, full disk", false, true, "No space left on device"},
      {"horizontal, full disk", true, true, "No space left on device"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string output = dir / "joined.txt";
    testing::TestWindow window;
    window.vertical = !c.horizontal;
    window.horizontal = c.horizontal;
    for (int i = 1; i <= kFiles; ++i)
      window.rows.push_back(dir.Write("f" + std::to_string(i) + ".txt", "line\n"));
    window.output_folder = dir.path();
    if (c.full_disk) {
      // Once the old result is gone, the output becomes a device on which every write fails.
      window.on_yield = [&] {
        if (window.progress_texts.size() == 1) ::symlink("/dev/full", output.c_str());
      };
    } else {
      ::mkdir(output.c_str(), 0755);
    }
    StartJoiningCommand command;
    EXPECT_EQ(command.Run(window), JoinOutcome::kOutputFailed) << c.name;
    ASSERT_EQ(window.reports.size(), 1u) << c.name;
    EXPECT_EQ(window.reports[0].rfind(c.reason + ": " + output + "\r\nin Braidmill", 0), 0u)
        << c.name << ": " << window.reports[0];
    EXPECT_TRUE(window.messages.empty()) << c.name;  // no "Done."
    if (!c.horizontal) {
      // No file after the failing one was joined.
      EXPECT_EQ(window.progress_texts,
                (std::vector<std::string>{"Processing: f1.txt", "Progress Bar"}))
          << c.name;
    }
    EXPECT_EQ(window.busy_changes.back(), false) << c.name;
    EXPECT_FALSE(command.joining()) << c.name;
  }
}

TEST(StartJoining, AnOutputThatFailsMidwayKeepsWhatWasWritten) {
  testing::TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const std::vector<std::string> rows = {dir.Write("a.txt", "a"), dir.Write("b.txt", "b"),
                                         dir.Write("c.txt", "c")};
  // The output is locked after the first file. Root passes permission bits, so the run is
  // unprivileged.
  const std::optional<std::string> result = testing::RunUnprivileged([&] {
    testing::TestWindow window;
    window.rows = rows;
    window.output_folder = dir.path();
    window.on_yield = [&] {
      if (window.progress_texts.size() == 2) ::chmod((dir / "joined.txt").c_str(), 0444);
    };
    const JoinOutcome outcome = StartJoiningCommand().Run(window);
    return std::to_string(outcome == JoinOutcome::kOutputFailed) + " " +
           std::to_string(window.reports.size()) + " " + std::to_string(window.messages.size()) +
           "\n" + (window.reports.empty() ? "" : window.reports[0]);
  });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->rfind("1 1 0\nPermission denied: " + dir / "joined.txt" + "\r\n", 0), 0u)
      << *result;
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\n");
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
    EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("Please")),
              "No such file or directory: " + missing + "\r\n" +
                  (horizontal ? "in Braidmill2021/08/31.Form1.PushButton8_Click at line 146\r\r"
                              : "in Braidmill2021/08/31.Main.JoinFilesFSO at line 102\r\r"));
  }
}

}  // namespace
}  // namespace weftline
