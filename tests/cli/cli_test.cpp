// weftline-join end to end: real files, the real program, its exit status and its stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

struct RunResult {
  int status;
  std::string out, err;
};

RunResult RunJoin(const std::vector<std::string>& args) {
  testing::TempDir capture;
  const std::string out = capture / "out", err = capture / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT, 0644), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT, 0644), 2);
    std::vector<char*> argv{const_cast<char*>(WEFTLINE_JOIN_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WEXITSTATUS(status), testing::ReadBytes(out), testing::ReadBytes(err)};
}

struct TerminalRun {
  int status;
  std::string shown;  // everything the terminal received, as bytes
};

// Runs weftline-join with its standard output and error on a new pseudo-terminal and collects
// what the terminal shows until the program ends.
TerminalRun RunJoinOnTerminal(const std::vector<std::string>& args) {
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(WEFTLINE_JOIN_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) return {-1, ""};
  std::string shown;
  char buffer[256];
  ssize_t n;
  // Ends with EIO once the program has closed its side.
  while ((n = ::read(terminal, buffer, sizeof buffer)) > 0)
    shown.append(buffer, static_cast<std::size_t>(n));
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WEXITSTATUS(status), shown};
}

TEST(WeftlineJoin, JoinsSilentlyAndExitsZero) {
  testing::TempDir dir;
  const RunResult run = RunJoin({"-o", dir.path(), dir.Write("a", "1\n2"), dir.Write("b", "3\n")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "1\r\n2\r\n3\r\n");
}

TEST(WeftlineJoin, OptionsSelectDirectionSeparatorAndEnterOptions) {
  struct Case {
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {{}, "a1\r\na2\r\n\r\nb1\r\n"},
      {{"-e"}, "a1\r\na2\r\n\r\n\r\nb1\r\n\r\n"},
      {{"-r", "--add-enter"}, "a1\r\na2\r\n\r\nb1\r\n\r\n"},
      {{"-H"}, "a1b1\r\na2\r\n\r\n"},
      {{"-H", "-s", "comma"}, "a1,b1\r\na2\r\n\r\n"},
      {{"--horizontal", "--separator", "tab"}, "a1\tb1\r\na2\r\n\r\n"},
      {{"-H", "-s", "space"}, "a1 b1\r\na2\r\n\r\n"},
      {{"-H", "-c", " | "}, "a1 | b1\r\na2\r\n\r\n"},
      {{"-H", "-c", ""}, "a1b1\r\na2\r\n\r\n"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    std::vector<std::string> args = c.options;
    for (const std::string& a : {std::string("-o"), dir.path(), std::string("--"),
                                 dir.Write("a", "a1\na2\n\n"), dir.Write("b", "b1\n")})
      args.push_back(a);
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(c.options) << run.err;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), c.expected)
        << ::testing::PrintToString(c.options);
  }
}

TEST(WeftlineJoin, RefusesLikeTheWindowWithExitTwo) {
  testing::TempDir dir;
  const std::string file = dir.Write("a", "a");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-o", dir.path()}, "weftline-join: No files added.\n"},
      {{}, "weftline-join: No files added.\n"},  // the list is checked first
      {{file}, "weftline-join: Folder does not exist. Please select another folder.\n"},
      {{"-o", dir / "missing", file},
       "weftline-join: Folder does not exist. Please select another folder.\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunJoin(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "<missing>");
}

TEST(WeftlineJoin, RefusesWhileAnotherJoinWritesIntoTheFolderWithExitTwo) {
  testing::TempDir dir;
  dir.Write("joined.txt", "old");
  const std::vector<std::string> args = {"-o", dir.path(), dir.Write("a", "a")};
  // Another run holds the folder's lock, as a window joining there does.
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const RunResult refused = RunJoin(args);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "weftline-join: Another join is writing into " + dir.path() +
                             ". Try again when it has finished.\n");
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "old");
  ::close(held);
  EXPECT_EQ(RunJoin(args).status, 0);
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\n");
}

TEST(WeftlineJoin, BadUsageExitsTwoWithUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-s", "semicolon", "x"}, {"--bogus"}, {"-o"}}) {
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Usage: weftline-join"), std::string::npos) << run.err;
  }
  const RunResult help = RunJoin({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--output-folder"), std::string::npos);
}

TEST(WeftlineJoin, ReportsEachFailureOnOneLineNamingTheFileAndExitsOne) {
  testing::TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const char* direction : {"", "-H"}) {
    std::vector<std::string> args = {"-o",         dir.path(), dir.Write("a", "a"),
                                     dir / "gone", fifo,       dir.Write("c", "c")};
    if (*direction) args.insert(args.begin(), direction);
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 1) << direction;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), *direction ? "ac\r\n" : "a\r\nc\r\n");
    EXPECT_EQ(run.err, "weftline-join: " + dir / "gone" +
                           ": No such file or directory\n"
                           "weftline-join: " +
                           fifo + ": Not a regular file\n")
        << direction;
  }
}

TEST(WeftlineJoin, RefusesAFileArgumentThatIsTheOutputWithExitTwo) {
  testing::TempDir dir;
  const std::string old = dir.Write("out/joined.txt", "old result");
  const std::string other = dir / "out/../out//joined.txt";
  const RunResult run =
      RunJoin({"-o", dir / "out", dir.Write("a", "a"), old, dir.Write("b", "b"), other});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "weftline-join: " + old +
                         ": input file is output file\n"
                         "weftline-join: " +
                         other + ": input file is output file\n");
  EXPECT_EQ(testing::ReadBytes(old), "old result");
}

TEST(WeftlineJoin, LeavesOutTheOutputThatAFolderBringsIn) {
  testing::TempDir dir;
  dir.Write("a.txt", "a");
  dir.Write("sub/b.txt", "b");
  const std::vector<std::string> args = {"-o", dir.path(), dir.path()};
  const RunResult first = RunJoin(args);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string joined = testing::ReadBytes(dir / "joined.txt");
  EXPECT_EQ(joined.size(), 6u);
  // The same command again: the folder now holds the result, which is not joined into itself.
  const RunResult again = RunJoin(args);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), joined);
}

TEST(WeftlineJoin, AnOutputThatCannotBeWrittenIsReportedOnceAndExitsOne) {
  for (const char* direction : {"", "-H"}) {
    testing::TempDir dir;
    ::mkdir((dir / "joined.txt").c_str(), 0755);  // a folder where the output should be
    std::vector<std::string> args = {"-o", dir.path()};
    if (*direction) args.insert(args.begin(), direction);
    for (int i = 0; i < 40; ++i) args.push_back(dir.Write("f" + std::to_string(i), "x"));
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 1) << direction;
    EXPECT_EQ(run.err, "weftline-join: " + dir / "joined.txt" + ": Is a directory\n") << direction;
  }
}

TEST(WeftlineJoin, TakesFileArgumentsExactlyAsTyped) {
  testing::TempDir dir;
  dir.Write("-dash", "d");
  dir.Write(" spaced ", "s");
  ::chdir(dir.path().c_str());
  const RunResult run = RunJoin({"-o", ".", "--", "-dash", " spaced "});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "d\r\ns\r\n");
}

TEST(WeftlineJoin, TakesAFolderLikeADroppedOne) {
  testing::TempDir dir;
  ::mkdir((dir / "tree").c_str(), 0755);
  ::mkdir((dir / "tree/sub").c_str(), 0755);
  dir.Write("tree/a.txt", "a");
  dir.Write("tree/~skip.txt", "skipped");
  dir.Write("tree/sub/b.txt", "b");
  dir.Write("tree/sub/c.log", "c");
  const std::string file = dir.Write("f.txt", "f");
  const RunResult all = RunJoin({"-o", dir.path(), dir / "tree", file});
  EXPECT_EQ(all.status, 0) << all.err;
  // The folder's own files come before its sub-folder's; the file argument after them.
  const std::string joined = testing::ReadBytes(dir / "joined.txt");
  EXPECT_EQ(joined.substr(0, 3), "a\r\n");
  EXPECT_EQ(joined.substr(joined.size() - 3), "f\r\n");
  EXPECT_EQ(joined.size(), 12u);
  EXPECT_EQ(joined.find("skipped"), std::string::npos);

  const RunResult logs = RunJoin({"-x", "LOG", "-o", dir.path(), dir / "tree"});
  EXPECT_EQ(logs.status, 0) << logs.err;
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "c\r\n");
}

TEST(WeftlineJoin, TakesAFoldersFilesAndSubFoldersInNaturalNameOrder) {
  testing::TempDir dir;
  // Each file holds its own name, so the output shows the order; made in an order of their own.
  for (const char* name :
       {"book/chapter10.txt", "book/chapter2.txt", "book/Chapter1.txt", "book/chapter12.txt",
        "book/Appendix.txt", "book/part10/x.txt", "book/Part2/b.txt", "book/Part2/A.txt",
        "book/part1/z.txt", "book/notes.log"}) {
    const std::string relative = std::string(name).substr(5);
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    dir.Write(name, relative + "\n");
  }
  const std::string expected =
      "Appendix.txt\r\nChapter1.txt\r\nchapter2.txt\r\nchapter10.txt\r\nchapter12.txt\r\n"
      "part1/z.txt\r\nPart2/A.txt\r\nPart2/b.txt\r\npart10/x.txt\r\n";
  // The extension is matched without blanks around it or a leading dot.
  for (const char* extension : {"txt", ".txt", "txt ", " .TXT"}) {
    const RunResult run = RunJoin({"-x", extension, "-o", dir.path(), dir / "book"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), expected) << "-x '" << extension << "'";
  }
}

TEST(WeftlineJoin, ShowsOneProgressLineOnATerminalAndClearsIt) {
  testing::TempDir dir;
  const std::string input = dir.Write("first.txt", "a");
  const TerminalRun run = RunJoinOnTerminal({"-o", dir.path(), input});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.shown.find("[100%] Processing: first.txt"), std::string::npos) << run.shown;
  // The line is wiped at the end, so the prompt comes back on a clean line.
  ASSERT_GE(run.shown.size(), 4u);
  EXPECT_EQ(run.shown.substr(run.shown.size() - 4), "\r\033[K");
}

// What reached the terminal without the program's own line clearing: any escape or bell left
// came from a name.
std::string WithoutLineClearing(std::string shown) {
  for (std::size_t at; (at = shown.find("\r\033[K")) != std::string::npos;) shown.erase(at, 4);
  return shown;
}

TEST(WeftlineJoin, NamesThatWouldSteerATerminalArriveInShellQuoting) {
  testing::TempDir dir;
  // Sets the window title, turns the text red, and starts a new line.
  const std::string title = dir.Write("title\033]0;pwned\a.txt", "x\033[31m\n");
  const std::string missing = dir / "red\033[31m\nname\\";
  const TerminalRun run = RunJoinOnTerminal({"-o", dir.path(), title, missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.shown.find("[ 50%] Processing: $'title\\033]0;pwned\\a.txt'"), std::string::npos)
      << run.shown;
  EXPECT_NE(run.shown.find("weftline-join: $'" + dir.path() +
                           "/red\\033[31m\\nname\\\\': No such file or directory\r\n"),
            std::string::npos)
      << run.shown;
  const std::string rest = WithoutLineClearing(run.shown);
  EXPECT_EQ(rest.find('\033'), std::string::npos) << rest;
  EXPECT_EQ(rest.find('\a'), std::string::npos) << rest;
  // The output is the user's bytes, never quoted.
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "x\033[31m\r\n");
}

TEST(WeftlineJoin, NamesAreQuotedOnStandardErrorAlsoWhenItIsNoTerminal) {
  testing::TempDir dir;
  const std::string fifo = dir / "pipe\x7f";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const RunResult run =
      RunJoin({"-o", dir.path(), dir / "gone\xe9", dir / "it's ü", dir.Write("p", "p"), fifo});
  EXPECT_EQ(run.status, 1);
  // A name without controls and in UTF-8 stays exactly as it is, quote and all.
  EXPECT_EQ(run.err, "weftline-join: $'" + dir.path() +
                         "/gone\\351': No such file or directory\n"
                         "weftline-join: " +
                         dir.path() +
                         "/it's ü: No such file or directory\n"
                         "weftline-join: $'" +
                         dir.path() + "/pipe\\177': Not a regular file\n");
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "p\r\n");

  // The refusal of an argument that is the output names it the same way.
  const std::string output = dir.Write("out\n/joined.txt", "old");
  const RunResult refused = RunJoin({"-o", dir / "out\n", output});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "weftline-join: $'" + dir.path() + "/out\\n/joined.txt': input file is output file\n");
}

}  // namespace
}  // namespace weftline
