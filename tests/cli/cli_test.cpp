// weftline-join end to end: real files, the real program, its exit status and its stderr.
#include <fcntl.h>
#include <getopt.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "common/codepage.h"
#include "common/encodings.h"
#include "tests/cli/start_join.h"
#include "tests/support/blocking_calls.h"
#include "tests/support/compressed.h"
#include "tests/support/encoding_options.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using namespace std::string_literals;

struct RunResult {
  int status;
  std::string out, err;
};

// Runs weftline-join with `args`, in the folder `cwd` when one is given, its standard input a
// pipe that carries `input` (empty and closed when there is none), after `in_child` when given
// (in the child process, before the program starts).
RunResult RunJoin(const std::vector<std::string>& args, const std::string& input = "",
                  const std::string& cwd = "", const std::function<void()>& in_child = {}) {
  testing::TempDir capture;
  const std::string out = capture / "out", err = capture / "err";
  int in[2];
  if (::pipe(in) != 0) return {-1, "", "pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::close(in[0]);
    ::close(in[1]);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (in_child) in_child();
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT, 0644), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT, 0644), 2);
    testing::ExecJoin(args);
  }
  ::close(in[0]);
  // The program may stop reading early; what it leaves unread is no failure here.
  const sighandler_t was = ::signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(in[1]);
  ::signal(SIGPIPE, was);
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
    testing::ExecJoin(args);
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
      {{file}, "weftline-join: no output folder: name one with -o FOLDER, or write to --stdout\n"},
      {{"-o", dir / "missing", file},
       "weftline-join: " + (dir / "missing") +
           ": no such folder: -o must name an existing folder\n"},
      {{"-o", file, file}, "weftline-join: " + file + ": Not a directory\n"},
      {{"-o", file + "/sub", file}, "weftline-join: " + file + "/sub: Not a directory\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunJoin(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "<missing>");
}

// The system calls a join sleeps in while it waits for a named pipe's writer (glibc's open is
// openat) and for a pipe's next bytes.
constexpr long kFifoOpen = SYS_openat;
constexpr long kPipeRead = SYS_read;

using testing::StartJoin;

TEST(WeftlineJoin, RefusesWhileAnotherJoinWritesIntoTheFolderWithExitTwo) {
  testing::TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The folder's name alone is quoted when it needs it; the sentence around it stays readable.
  const struct {
    std::string folder, shown;
  } cases[] = {{"plain", dir / "plain"}, {"box\033", "$'" + dir / "box\\033'"}};
  for (const auto& c : cases) {
    const std::string folder = dir / c.folder;
    dir.Write(c.folder + "/joined.txt", "old");
    const std::vector<std::string> args = {"-o", folder, dir.Write("a", "a")};
    // A lock on the folder itself, which anyone who may open the folder can take, holds no
    // join back.
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(RunJoin(args).status, 0);
    EXPECT_EQ(testing::ReadBytes(folder + "/joined.txt"), "a\r\n");
    ::close(held);
    // Another run holds the folder while it waits for its pipe's writer; it runs in a desktop
    // session (a runtime folder of the user's own), the refused one without (from cron, say).
    const std::string runtime = dir.Dir("run-" + std::to_string(&c - cases));
    ::chmod(runtime.c_str(), 0700);
    const char* runtime_was = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime_before = runtime_was ? runtime_was : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const pid_t first = StartJoin({"-o", folder, fifo}, dir / "first.err");
    if (runtime_was) {
      ::setenv("XDG_RUNTIME_DIR", runtime_before.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The first join has the pipe open, the folder locked before: it now waits for bytes.
    const int writer = testing::OpenWhenReaderComes(fifo);
    ASSERT_GE(writer, 0) << "the first join never opened its pipe";
    const std::string before = testing::ReadBytes(folder + "/joined.txt");
    const RunResult refused = RunJoin(args, "", "", [] { ::unsetenv("XDG_RUNTIME_DIR"); });
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "weftline-join: Another join is writing into " + c.shown +
                               ". Try again when it has finished.\n");
    EXPECT_EQ(testing::ReadBytes(folder + "/joined.txt"), before);
    EXPECT_EQ(::write(writer, "p\n", 2), 2);
    ::close(writer);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testing::ReadBytes(folder + "/joined.txt"), "p\r\n");
    EXPECT_EQ(RunJoin(args).status, 0);
    EXPECT_EQ(testing::ReadBytes(folder + "/joined.txt"), "a\r\n");
  }
}

TEST(WeftlineJoin, AStopEndsAWaitForAStreamAtOnceKeepingTheFilesJoinedBeforeIt) {
  // The join waits on a stream that gives nothing; a stop signal ends it at once, and even a
  // kill leaves the files joined before the stream whole on disk.
  const struct {
    const char* name;
    bool writer;  // the pipe has a writer that writes nothing
    bool list;    // the stream is the list on standard input
    int signal;
    long where;  // the system call the join sleeps in
    std::string joined;
    std::string err;
  } cases[] = {
      {"a read of a pipe, SIGTERM", true, false, SIGTERM, kPipeRead, "a1\r\na2\r\n",
       "weftline-join: Stopped.\n"},
      {"a read of a pipe, SIGINT", true, false, SIGINT, kPipeRead, "a1\r\na2\r\n",
       "weftline-join: Stopped.\n"},
      {"a read of a pipe, SIGKILL", true, false, SIGKILL, kPipeRead, "a1\r\na2\r\n", ""},
      {"the open of a pipe without a writer, SIGTERM", false, false, SIGTERM, kFifoOpen,
       "a1\r\na2\r\n", "weftline-join: Stopped.\n"},
      {"a list on standard input, SIGTERM", true, true, SIGTERM, kPipeRead, "old", ""},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string a = dir.Write("a.txt", "a1\na2\n");
    dir.Write("out/joined.txt", "old");
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Opened for reading and writing, the pipe has a writer without waiting for a reader.
    const int writer = c.writer ? ::open(fifo.c_str(), O_RDWR) : -1;
    const std::string err = dir / "err";
    const pid_t pid = c.list ? StartJoin({"-o", dir / "out", "--files-from", "-"}, err, writer)
                             : StartJoin({"-o", dir / "out", a, fifo}, err);
    ASSERT_TRUE(testing::AwaitSleepIn(pid, c.where, c.where == kPipeRead ? fifo : "")) << c.name;
    ASSERT_EQ(::kill(pid, c.signal), 0);
    // Ended at once: within the minute a wait that does not end would take to fail.
    int status = 0;
    if (!testing::AwaitEnd(pid, status))
      ADD_FAILURE() << c.name << ": still waiting a minute after the signal";
    if (writer >= 0) ::close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name;
    EXPECT_EQ(testing::ReadBytes(dir / "out/joined.txt"), c.joined) << c.name;
    EXPECT_EQ(testing::ReadBytes(err), c.err) << c.name;
  }
}

TEST(WeftlineJoin, BadUsageExitsTwoWithOneLine) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-s", "semicolon", "x"}, {"--bogus"}, {"-o"}}) {
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("(see 'weftline-join --help')\n"), std::string::npos) << run.err;
  }
  const RunResult help = RunJoin({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--output-folder"), std::string::npos);
}

TEST(WeftlineJoin, ReportsEachFailureOnOneLineNamingTheFileAndExitsOne) {
  testing::TempDir dir;
  // A device is no text file (a named pipe, by contrast, is read as a stream).
  const std::string device = "/dev/null";
  for (const char* direction : {"", "-H"}) {
    std::vector<std::string> args = {"-o",         dir.path(), dir.Write("a", "a"),
                                     dir / "gone", device,     dir.Write("c", "c")};
    if (*direction) args.insert(args.begin(), direction);
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 1) << direction;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), *direction ? "ac\r\n" : "a\r\nc\r\n");
    EXPECT_EQ(run.err, "weftline-join: " + dir / "gone" +
                           ": No such file or directory\n"
                           "weftline-join: " +
                           device + ": Not a regular file\n")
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

// `text` with every LF turned into CR LF and a CR LF after a last line without an end: the
// output of joining `text` alone, in either direction.
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  if (!text.empty() && !text.ends_with('\n')) out += "\r\n";
  return out;
}

TEST(WeftlineJoin, AFullDiskLeavesWholeFilesOrRowsAndSaysWhatTheOutputHolds) {
  // The disk fills up at kLimit bytes, in the middle of a file or a row.
  constexpr rlim_t kLimit = 50000;
  const auto full_disk = [] {
    const rlimit limit{kLimit, kLimit};
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  testing::TempDir dir;
  std::vector<std::string> files;
  std::string whole;  // the vertical join of all of them
  std::vector<std::size_t> ends = {0};
  for (int i = 0; i < 5; ++i) {
    std::string text;
    for (int n = 0; n < 2000; ++n) text += "f" + std::to_string(i) + "-" + std::to_string(n) + "\n";
    files.push_back(dir.Write("f" + std::to_string(i), text));
    whole += WithCrLf(text);
    ends.push_back(whole.size());
  }
  const std::size_t fitted = *std::prev(std::upper_bound(ends.begin(), ends.end(), kLimit));
  const int files_fitted =
      static_cast<int>(std::find(ends.begin(), ends.end(), fitted) - ends.begin());
  const std::string output = dir / "out/joined.txt";
  dir.Dir("out");

  std::vector<std::string> args = {"-o", dir / "out"};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult vertical = RunJoin(args, "", "", full_disk);
  EXPECT_EQ(vertical.status, 1);
  EXPECT_EQ(vertical.err, "weftline-join: " + output + ": File too large\nweftline-join: " +
                              output + " holds " + std::to_string(files_fitted) + " of 5 files\n");
  EXPECT_TRUE(testing::ReadBytes(output) == whole.substr(0, fitted));

  args.insert(args.begin(), {"-H", "-s", "comma"});
  const RunResult horizontal = RunJoin(args, "", "", full_disk);
  EXPECT_EQ(horizontal.status, 1);
  const std::string rows = testing::ReadBytes(output);
  const auto count = std::count(rows.begin(), rows.end(), '\n');
  EXPECT_TRUE(rows.empty() || rows.ends_with("\r\n"));
  EXPECT_TRUE(rows.starts_with("f0-0,f1-0,f2-0,f3-0,f4-0\r\n")) << rows.size() << " bytes";
  EXPECT_EQ(horizontal.err, "weftline-join: " + output + ": File too large\nweftline-join: " +
                                output + " holds the first " + std::to_string(count) + " rows\n");

  // Standard output cannot be cut back: the message says how much it got.
  std::vector<std::string> to_stdout = {"--stdout"};
  to_stdout.insert(to_stdout.end(), files.begin(), files.end());
  const RunResult streamed = RunJoin(to_stdout, "", "", full_disk);
  EXPECT_EQ(streamed.status, 1);
  EXPECT_EQ(streamed.err,
            "weftline-join: standard output: File too large\n"
            "weftline-join: standard output received " +
                std::to_string(kLimit) + " bytes: " + std::to_string(files_fitted) +
                " of 5 files whole, then part of the next\n");
  EXPECT_TRUE(streamed.out == whole.substr(0, kLimit));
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
  // The extension is matched without blanks around it or a leading dot; typed as a pattern, it
  // is that pattern.
  for (const char* extension : {"txt", ".txt", "txt ", " .TXT", "*.txt", "*.TXT"}) {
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
  // A device, which is no text file, under a name with a control in it.
  const std::string device = dir / "pipe\x7f";
  ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
  const RunResult run =
      RunJoin({"-o", dir.path(), dir / "gone\xe9", dir / "it's ü", dir.Write("p", "p"), device});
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

TEST(WeftlineJoin, OptionsMayFollowTheFilesAndDoubleDashEndsThem) {
  testing::TempDir dir;
  dir.Write("a", "a1\na2\n");
  dir.Write("b", "b1\n");
  dir.Write("-H", "dash\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;  // run in `dir`
    std::string expected;
  } cases[] = {
      {"options first", {"-H", "-o", ".", "a", "b"}, "a1b1\r\na2\r\n"},
      {"options after the files", {"-o", ".", "a", "b", "-H", "-s", "comma"}, "a1,b1\r\na2\r\n"},
      {"an option between the files", {"a", "--output-folder", ".", "b"}, "a1\r\na2\r\nb1\r\n"},
      {"a long option with its value joined",
       {"--output-folder=.", "a", "--line-end=lf"},
       "a1\na2\n"},
      {"after -- a name that looks like an option is a file",
       {"-o", ".", "a", "--", "-H"},
       "a1\r\na2\r\ndash\r\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunJoin(c.args, "", dir.path());
    EXPECT_EQ(run.status, 0) << c.name << run.err;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), c.expected) << c.name;
  }
}

TEST(WeftlineJoin, AMissingValueOrAnUnknownOptionIsAUsageErrorThatChangesNothing) {
  testing::TempDir dir;
  dir.Write("joined.txt", "old");
  const std::string a = dir.Write("a", "a");
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{a, "-o"}, "weftline-join: option -o needs a value"},
      {{"-o", dir.path(), a, "--skip-lines"}, "weftline-join: option --skip-lines needs a value"},
      {{"-o", dir.path(), a, "--nope"}, "weftline-join: unknown option --nope"},
      {{"-o", dir.path(), a, "-q"}, "weftline-join: unknown option -q"},
      {{"-o", dir.path(), a, "--skip-lines", "two"},
       "weftline-join: --skip-lines needs a number of lines, not 'two'"},
      {{"-o", dir.path(), a, "--skip-lines", "-1"},
       "weftline-join: --skip-lines needs a number of lines, not '-1'"},
      {{"-o", dir.path(), a, "--line-end", "CR"},
       "weftline-join: unknown line end 'CR' (crlf, lf, cr or keep)"},
      {{"-o", dir.path(), a, "--line-end", "keep", "-H"},
       "weftline-join: --line-end keep works for vertical joins only: a row of a horizontal join "
       "has no line end of its own; use crlf, lf or cr with -H"},
      {{"--stdout", "-H", "--line-end=keep", "-s", "comma", a},
       "weftline-join: --line-end keep works for vertical joins only: a row of a horizontal join "
       "has no line end of its own; use crlf, lf or cr with -H"},
      {{"-o", dir.path(), "--stdout", a},
       "weftline-join: --stdout and -o exclude each other: give one of them"},
      {{"--stdout", "--files-from", "-", "-"},
       "weftline-join: standard input cannot be both a FILE and the --files-from list"},
      {{"--stdout", "--files-from", "list", "--files-from", "-", "-"},
       "weftline-join: standard input cannot be both a FILE and the --files-from list"},
      // What a terminal would act on arrives quoted, as in every other message.
      {{"-o", dir.path(), a, "--\033]2;owned\a.txt"},
       "weftline-join: unknown option $'--\\033]2;owned\\a.txt'"},
      {{"-o", dir.path(), a, "-\033"}, "weftline-join: unknown option $'-\\033'"},
      {{"-o", dir.path(), a, "-s", "x\033[31m"}, "weftline-join: unknown separator $'x\\033[31m'"},
      {{"-o", dir.path(), a, "--skip-lines", "1\n2"},
       "weftline-join: --skip-lines needs a number of lines, not $'1\\n2'"},
      {{"-o", dir.path(), a, "--line-end=\r"},
       "weftline-join: unknown line end $'\\r' (crlf, lf, cr or keep)"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunJoin(c.args);
    EXPECT_EQ(run.status, 2) << c.first_line;
    EXPECT_EQ(run.err, c.first_line + " (see 'weftline-join --help')\n");
    EXPECT_EQ(run.out, "") << c.first_line;
  }
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "old");
}

TEST(WeftlineJoin, JoinOptionsReachTheEngine) {
  struct Case {
    std::vector<std::string> options;
    std::string expected;
    const char* output_name = "joined.txt";
  } cases[] = {
      {{"--skip-lines", "1"}, "h\r\na1\r\nb1\r\n"},
      {{"--skip-lines=5"}, "h\r\na1\r\n"},
      {{"--banner"}, "==> a <==\r\nh\r\na1\r\n==> b <==\r\nh\r\nb1\r\n"},
      {{"--banner=# {n}: {name}", "--skip-lines", "1"}, "# 1: a\r\nh\r\na1\r\n# 2: b\r\nb1\r\n"},
      {{"--line-end", "lf"}, "h\na1\nh\nb1\n"},
      {{"--line-end", "crlf"}, "h\r\na1\r\nh\r\nb1\r\n"},
      {{"--line-end", "cr"}, "h\ra1\rh\rb1\r"},
      {{"--line-end", "keep"}, "h\na1\nh\nb1"},
      {{"--line-end=keep", "--banner=[{n}]", "-e"}, "[1]\nh\na1\n\n[2]\nh\nb1\n\n"},
      {{"-H", "-s", "comma", "--align", "--line-end", "lf"}, "h,h\na1,b1\n"},
      {{"-H", "-s", "comma", "--line-end", "cr"}, "h,h\ra1,b1\r"},
      {{"--output-name", "all.csv"}, "h\r\na1\r\nh\r\nb1\r\n", "all.csv"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    std::vector<std::string> args = c.options;
    for (const std::string& a :
         {std::string("-o"), dir.path(), dir.Write("a", "h\na1\n"), dir.Write("b", "h\nb1")})
      args.push_back(a);
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(c.options) << run.err;
    EXPECT_EQ(testing::ReadBytes(dir / c.output_name), c.expected)
        << ::testing::PrintToString(c.options);
  }
}

TEST(WeftlineJoin, KeptLineEndsGiveWhatCatGivesFromFilesAndStreams) {
  // Each end in runs longer than a read, and files that end without one.
  std::string mixed;
  for (int i = 0; mixed.size() < 600 * 1024; ++i)
    mixed += "line " + std::to_string(i) + (i % 5 == 0 ? "\r" : i % 2 == 0 ? "\n" : "\r\n");
  testing::TempDir dir;
  const std::string a = dir.Write("a", mixed), b = dir.Write("b", "no end"),
                    c = dir.Write("c", "\nlast\r\n");
  const std::string cat = mixed + "no end" + mixed + "\nlast\r\n";
  const RunResult run = RunJoin({"--stdout", "--line-end", "keep", a, b, "-", c}, mixed);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out == cat) << run.out.size() << " bytes, " << cat.size() << " expected";
  EXPECT_EQ(run.err, "");
}

TEST(WeftlineJoin, AnOutputNameThatIsNoPlainFileNameIsRefusedWithExitTwo) {
  testing::TempDir dir;
  dir.Write("joined.txt", "old");
  dir.Dir("sub");
  const struct {
    const char* name;
    std::string err;
  } cases[] = {
      {"sub/x.txt",
       "The output file name \"sub/x.txt\" is not a plain file name. Please type a name without "
       "\"/\"."},
      {".",
       "The output file name \".\" is no file name: \".\" and \"..\" name folders. Please "
       "type a file name."},
      {"..",
       "The output file name \"..\" is no file name: \".\" and \"..\" name folders. Please "
       "type a file name."},
      {"", "The output file name is empty. Please type a file name."},
  };
  for (const auto& c : cases) {
    const RunResult run = RunJoin({"-o", dir.path(), "--output-name", c.name, dir.Write("a", "a")});
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.err, "weftline-join: " + c.err + "\n") << c.name;
  }
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "old");
  EXPECT_EQ(testing::ReadBytes(dir / "sub/x.txt"), "<missing>");
}

TEST(WeftlineJoin, StdoutTakesTheResultAndNoFolderIsNeededOrTouched) {
  testing::TempDir dir;
  const std::string a = dir.Write("a", "a1\na2\n"), b = dir.Write("b", "b1\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--stdout", a, b}, "a1\r\na2\r\nb1\r\n"},
      {{a, b, "--stdout", "-H", "-s", "tab", "--line-end", "lf"}, "a1\tb1\na2\n"},
      {{"--stdout", "--banner", "-e", a}, "==> a <==\r\na1\r\na2\r\n\r\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunJoin(c.args, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "<missing>");
  // Standard output that is a file to join is refused as the output itself.
  const RunResult self = RunJoin({"--stdout", a, "/dev/stdout"});
  EXPECT_EQ(self.status, 2) << self.err;
}

// Runs weftline-join with `args`, its standard output appended to `out` and its standard input
// read from `in`; gives its exit status and standard error.
RunResult RunJoinInto(const std::vector<std::string>& args, const std::string& out,
                      const std::string& in = "/dev/null") {
  testing::TempDir capture;
  const std::string err = capture / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::open(in.c_str(), O_RDONLY), 0);
    ::dup2(::open(out.c_str(), O_WRONLY | O_APPEND), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT, 0644), 2);
    testing::ExecJoin(args);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WEXITSTATUS(status), "", testing::ReadBytes(err)};
}

TEST(WeftlineJoin, StandardOutputIsTheOutputWhenItIsAFileOrAPipe) {
  testing::TempDir dir;
  const std::string a = dir.Write("t/a.txt", "a\n");
  const std::string out = dir.Write("t/out.txt", "");
  // Named, the file that standard output appends to refuses the run before anything is sent.
  RunResult run = RunJoinInto({"--stdout", a, dir / "t/../t/out.txt"}, out);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "weftline-join: " + dir / "t/../t/out.txt" + ": input file is output file\n");
  EXPECT_EQ(testing::ReadBytes(out), "");
  // Brought in by its folder, it is left out, as a folder's own joined.txt is.
  run = RunJoinInto({"--stdout", dir / "t"}, out);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::ReadBytes(out), "a\r\n");
  // A device is read and written at once: /dev/null on both ends is no output read back.
  run = RunJoinInto({"--stdout", "-", a}, "/dev/null", "/dev/null");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST(WeftlineJoin, StandardInputAndNamedPipesAreReadAsStreams) {
  testing::TempDir dir;
  const std::string a = dir.Write("a", "a1\na2\na3\n");
  const RunResult vertical = RunJoin({"--stdout", a, "-", a}, "in1\r\nin2");
  EXPECT_EQ(vertical.status, 0) << vertical.err;
  EXPECT_EQ(vertical.out, "a1\r\na2\r\na3\r\nin1\r\nin2\r\na1\r\na2\r\na3\r\n");
  // Side by side, a stream is held whole: its lines are counted and written from memory, and a
  // UTF-16 mark at its start still decides the output's encoding.
  const RunResult horizontal = RunJoin({"-H", "-s", "comma", "--stdout", a, "-"}, "x\ny");
  EXPECT_EQ(horizontal.status, 0) << horizontal.err;
  EXPECT_EQ(horizontal.out, "a1,x\r\na2,y\r\na3\r\n");
  const RunResult utf16 =
      RunJoin({"-H", "--stdout", "--line-end", "lf", a, "-"}, "\xFF\xFEx\0\n\0"s);
  EXPECT_EQ(utf16.status, 0) << utf16.err;
  EXPECT_EQ(utf16.out,
            "\xFF\xFE"
            "a\0001\0x\0\n\0a\0002\0\n\0a\0003\0\n\0"s);

  // A named pipe whose writer comes later is waited for, in both directions.
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const char* direction : {"-e", "-H"}) {
    // The join tells its process id before it starts; the writer opens the pipe once the join
    // sleeps in its open.
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    std::thread writer([&] {
      pid_t join = 0;
      ASSERT_EQ(::read(started[0], &join, sizeof join), static_cast<ssize_t>(sizeof join));
      EXPECT_TRUE(testing::AwaitSleepIn(join, SYS_openat)) << direction;
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::write(fd, "p1\np2\n", 6), 6);
      ::close(fd);
    });
    const RunResult run = RunJoin({direction, "-o", dir.path(), fifo, a}, "", "", [&] {
      const pid_t self = ::getpid();
      (void)!::write(started[1], &self, sizeof self);
    });
    writer.join();
    ::close(started[0]);
    ::close(started[1]);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        testing::ReadBytes(dir / "joined.txt"),
        direction[1] == 'e' ? "p1\r\np2\r\n\r\na1\r\na2\r\na3\r\n\r\n"s : "p1a1\r\np2a2\r\na3\r\n"s)
        << direction;
  }
}

TEST(WeftlineJoin, RaisesItsOpenFileLimitAtStartToReadManyFilesInStep) {
  // Started under a soft open-file limit far too low for the list, below a hard one that leaves
  // room, the program raises it before the join: every file is read in step with the others,
  // and none needs a copy in the temporary folder, which here cannot be made.
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 1024) GTEST_SKIP() << "the hard open-file limit leaves no room";
  testing::TempDir dir;
  std::vector<std::string> args{"-H", "-s", "comma", "--stdout"};
  std::string first_row;
  for (int i = 0; i < 300; ++i) {
    args.push_back(dir.Write("f" + std::to_string(i), std::to_string(i) + "\nx\n"));
    first_row += (i > 0 ? "," : "") + std::to_string(i);
  }
  const std::string missing = dir / "missing";
  const RunResult run = RunJoin(args, "", "", [&] {
    rlimit low = limit;
    low.rlim_cur = 64;
    ::setrlimit(RLIMIT_NOFILE, &low);
    ::setenv("TMPDIR", missing.c_str(), 1);
  });
  EXPECT_EQ(run.status, 0) << run.err;
  std::string second_row = "x";
  for (int i = 1; i < 300; ++i) second_row += ",x";
  EXPECT_EQ(run.out, first_row + "\r\n" + second_row + "\r\n");
}

// The first `size` bytes of numbered lines, each line `lead` and a number: every byte tells its
// place, so a lost or moved stretch shows.
std::string NumberedText(std::size_t size, std::string_view lead = "") {
  std::string text;
  for (std::size_t r = 0; text.size() < size; ++r) {
    text += lead;
    text += std::to_string(r);
    text += '\n';
  }
  text.resize(size);
  return text;
}

TEST(WeftlineJoin, StreamsOfAnyLengthArriveWholeInBothDirections) {
  // Lengths on either side of where the memory holding a stream moves to a mapping of its own,
  // and a UTF-16 stream with its mark, which decides the side-by-side output's encoding.
  constexpr std::size_t kMiB = 1024 * 1024;
  std::string wide_text = NumberedText(3 * kMiB, "\xC3\xA9");
  // Whole characters only, so that both outputs tell the same text.
  while (!IsValidUtf8(wide_text)) wide_text.pop_back();
  std::string wide = "\xFF\xFE";
  AppendUtf16Le(wide, wide_text);
  std::string wide_joined = "\xFF\xFE";
  AppendUtf16Le(wide_joined, WithCrLf(wide_text));
  const struct Case {
    const char* name;
    std::string input;
    std::string horizontal, vertical;
  } cases[] = {
      {"1 MiB - 1", NumberedText(kMiB - 1), WithCrLf(NumberedText(kMiB - 1)),
       WithCrLf(NumberedText(kMiB - 1))},
      {"1 MiB", NumberedText(kMiB), WithCrLf(NumberedText(kMiB)), WithCrLf(NumberedText(kMiB))},
      {"3 MiB", NumberedText(3 * kMiB), WithCrLf(NumberedText(3 * kMiB)),
       WithCrLf(NumberedText(3 * kMiB))},
      {"marked UTF-16", wide, wide_joined, WithCrLf(wide_text)},
  };
  for (const Case& c : cases) {
    for (const bool horizontal : {true, false}) {
      std::vector<std::string> args = {"--stdout", "-"};
      if (horizontal) args.insert(args.begin(), "-H");
      const RunResult run = RunJoin(args, c.input);
      EXPECT_EQ(run.status, 0) << c.name << run.err;
      EXPECT_TRUE(run.out == (horizontal ? c.horizontal : c.vertical))
          << c.name << (horizontal ? ", horizontal: " : ", vertical: ") << run.out.size()
          << " bytes, " << (horizontal ? c.horizontal : c.vertical).size() << " expected";
    }
  }
  // A named pipe beside standard input, side by side.
  testing::TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string text = NumberedText(kMiB);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  const RunResult run = RunJoin({"-H", "-s", "comma", "--stdout", "-", fifo}, text);
  writer.join();
  std::string expected;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    expected += std::string(line) + "," + std::string(line) + "\r\n";
    at = end + 1;
  }
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out == expected)
      << run.out.size() << " bytes, " << expected.size() << " expected";
}

TEST(WeftlineJoin, AFileCutShortWhileItIsJoinedSideBySideIsNamedAndExitsOne) {
  // A log truncated in place while the rows go out through a full pipe: the join names it and
  // ends with whole rows, never moving the files after it into its column.
  testing::TempDir dir;
  std::string a, b;
  for (int r = 0; r < 200000; ++r) {
    a += "a" + std::to_string(r) + "\n";
    b += "b" + std::to_string(r) + "\n";
  }
  const std::string first = dir.Write("a", a), second = dir.Write("b", b);
  const std::string err = dir / "err";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT, 0644), 2);
    ::execl(WEFTLINE_JOIN_PATH, WEFTLINE_JOIN_PATH, "-H", "-s", "comma", "--stdout", first.c_str(),
            second.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The first byte comes once both files are counted; the rest waits for the pipe.
  std::string joined(1, '\0');
  ASSERT_EQ(::read(out[0], joined.data(), 1), 1);
  ASSERT_EQ(::truncate(second.c_str(), 80), 0);
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
    joined.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testing::ReadBytes(err),
            "weftline-join: " + second + ": changed while it was being joined\n");
  std::string rows;
  int r = 0;
  while (rows.size() < joined.size()) {
    rows += "a" + std::to_string(r) + ",b" + std::to_string(r) + "\r\n";
    ++r;
  }
  EXPECT_TRUE(joined == rows) << joined.size() << " bytes, " << r << " rows";
  EXPECT_LT(r, 200000);
}

TEST(WeftlineJoin, AFolderWalkStillTakesRegularFilesOnly) {
  testing::TempDir dir;
  dir.Write("tree/a.txt", "a");
  ASSERT_EQ(::mkfifo((dir / "tree/pipe.txt").c_str(), 0644), 0);
  const RunResult run = RunJoin({"--stdout", dir / "tree"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "a\r\n");
}

TEST(WeftlineJoin, FilesFromAddsItsPathsAfterTheFileArguments) {
  testing::TempDir dir;
  const std::string a = dir.Write("a", "a"), b = dir.Write("b b", "b"), c = dir.Write("c\nc", "c");
  const std::string missing = dir / "missing";
  // NUL ends each path, so a name may hold a line end; the missing file is reported and the
  // rest joined.
  dir.Write("list0", b + '\0' + missing + '\0' + c + '\0');
  const RunResult nul = RunJoin({"--stdout", a, "--files-from", dir / "list0", "-0"});
  EXPECT_EQ(nul.status, 1);
  EXPECT_EQ(nul.out, "a\r\nb\r\nc\r\n");
  EXPECT_EQ(nul.err, "weftline-join: " + missing + ": No such file or directory\n");

  // One path a line from standard input; empty lines are no paths.
  const RunResult lines = RunJoin({"--stdout", "--files-from", "-", a}, b + "\n\n" + a);
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.out, "a\r\nb\r\na\r\n");

  const RunResult no_list = RunJoin({"--stdout", "--files-from", dir / "nolist", a});
  EXPECT_EQ(no_list.status, 2);
  EXPECT_EQ(no_list.out, "");
  EXPECT_EQ(no_list.err, "weftline-join: " + dir / "nolist" + ": No such file or directory\n");
}

TEST(WeftlineJoin, MessagesNeverLandInTheOutputWhenStartedWithoutStandardStreams) {
  testing::TempDir dir;
  dir.Dir("out");
  const std::string a = dir.Write("a.txt", "a\r\n"), c = dir.Write("c.txt", "c\r\n");
  // Standard input and error closed, as a careless caller may leave them.
  const std::string command = "exec \"$0\" -o \"$1\" \"$2\" \"$3\" \"$4\" <&- 2>&-";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), WEFTLINE_JOIN_PATH, (dir / "out").c_str(),
            a.c_str(), (dir / "missing.txt").c_str(), c.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testing::ReadBytes(dir / "out/joined.txt"), "a\r\nc\r\n");
}

TEST(WeftlineJoin, DecompressReadsAFolderOfLogsSomeCompressedAndNamesADamagedOne) {
  using testing::Compressed;
  testing::TempDir dir;
  const std::string logs = dir.Dir("logs");
  dir.Write("logs/app.log", "today 1\ntoday 2\n");
  dir.Write("logs/app.log.gz", Compressed(Compression::kGzip, "yesterday\r\n"));
  dir.Write("logs/app.log.1", "rotated\n");
  dir.Write("logs/db.log.xz", Compressed(Compression::kXz, "db 1\ndb 2"));
  dir.Write("logs/notes.txt", "not a log\n");
  std::string many;
  // zstd gives its text a block (up to 128 KiB) at a time: enough for several.
  for (int i = 0; i < 100000; ++i) many += "cut " + std::to_string(i) + "\n";
  const std::string cut = Compressed(Compression::kZstd, many);
  const std::string broken = dir.Write("logs/broken.log.zst", cut.substr(0, cut.size() / 2));
  const std::string out = dir.Dir("out");

  // -x log takes the compressed logs too, in natural order of their whole names; the damaged
  // one is named with the library's reason, and the lines before its damage stay.
  RunResult run = RunJoin({"-z", "-x", "log", "-o", out, logs});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "weftline-join: " + broken + ": truncated zstd input\n");
  const std::string joined = testing::ReadBytes(out + "/joined.txt");
  EXPECT_TRUE(joined.starts_with("today 1\r\ntoday 2\r\nyesterday\r\ncut 0\r\ncut 1\r\n"))
      << joined.substr(0, 200);
  EXPECT_TRUE(joined.ends_with("\r\ndb 1\r\ndb 2\r\n"));
  EXPECT_EQ(joined.find("rotated"), std::string::npos);
  EXPECT_EQ(joined.find("not a log"), std::string::npos);

  // Without -z, today's bytes: only the plain log is a .log file.
  run = RunJoin({"-x", "log", "-o", out, logs});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::ReadBytes(out + "/joined.txt"), "today 1\r\ntoday 2\r\n");

  // Side by side, and from standard input.
  run = RunJoin({"--decompress", "-H", "-s", "comma", "--stdout", logs + "/app.log.gz", "-",
                 logs + "/app.log"},
                Compressed(Compression::kBzip2, "piped\n"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "yesterday,piped,today 1\r\ntoday 2\r\n");
}

TEST(WeftlineJoin, DecompressNamesTheCauseOfAFailure) {
  using testing::Compressed;
  using namespace std::string_literals;
  testing::TempDir dir;
  // A sound zstd frame that asks for a window of 2 GiB, as `zstd --long=31` writes one.
  const std::string long_window = "\x28\xB5\x2F\xFD\x00\xA8\x11\x00\x00"s + "a\n";
  struct CauseCase {
    const char* name;
    std::string bytes;
    bool from_stdin;
    std::string out, reason;
  };
  const CauseCase cases[] = {
      {"text after a gzip member", Compressed(Compression::kGzip, "a\n") + "junk\n", false, "a\r\n",
       "data after the end of the compressed text"},
      {"text after a bzip2 stream", Compressed(Compression::kBzip2, "a\n") + "junk\n", false,
       "a\r\n", "data after the end of the compressed text"},
      {"text after an xz stream", Compressed(Compression::kXz, "a\n") + "junk\n", false, "a\r\n",
       "data after the end of the compressed text"},
      {"text after a zstd frame", Compressed(Compression::kZstd, "a\n") + "junk\n", false, "a\r\n",
       "data after the end of the compressed text"},
      {"a window of 2 GiB", long_window, false, "",
       "needs 2049 MiB of memory to decompress; decompress it first"},
      {"standard input named as such", Compressed(Compression::kGzip, "a\n") + "junk\n", true,
       "a\r\n", "data after the end of the compressed text"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("in.z", c.bytes);
    for (const bool horizontal : {false, true}) {
      std::vector<std::string> args{"-z", "--stdout", c.from_stdin ? "-" : path};
      if (horizontal) args.insert(args.begin(), "-H");
      const RunResult run = RunJoin(args, c.from_stdin ? c.bytes : "");
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.out, c.out) << c.name << (horizontal ? ", -H" : "");
      EXPECT_EQ(run.err, "weftline-join: " + (c.from_stdin ? "standard input"s : path) + ": " +
                             c.reason + "\n")
          << c.name << (horizontal ? ", -H" : "");
    }
  }
}

TEST(WeftlineJoin, QuoteWritesFieldsAsCsvAndNeedsASeparator) {
  testing::TempDir dir;
  const std::string names = dir.Write("names", "Smith, John\nAnn\n");
  const std::string notes = dir.Write("notes", "said \"hi\"\n");
  RunResult run = RunJoin({"-H", "-s", "comma", "--quote", "--stdout", names, notes});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\"Smith, John\",\"said \"\"hi\"\"\"\r\nAnn,\r\n");
  run = RunJoin({"-H", "-c", " | ", "--quote", "--stdout", names, notes});
  EXPECT_EQ(run.out, "Smith, John | \"said \"\"hi\"\"\"\r\nAnn | \r\n");
  for (const std::vector<std::string>& separator :
       {std::vector<std::string>{"-s", "none"}, std::vector<std::string>{"-c", ""}}) {
    std::vector<std::string> args = {"-H", "--quote", "-o", dir.path(), names, notes};
    args.insert(args.begin(), separator.begin(), separator.end());
    run = RunJoin(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "weftline-join: Quoting needs a separator\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "joined.txt"));
  }
  for (const std::string separator : {"\"", "\n", ";\r"}) {
    run = RunJoin({"-H", "--quote", "-c", separator, "-o", dir.path(), names, notes});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "weftline-join: Quoting needs a separator without quotes or line ends\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "joined.txt"));
  }
}

TEST(WeftlineJoin, OptionsOfTheOtherDirectionAreNamedAndIgnored) {
  testing::TempDir dir;
  const std::string a = dir.Write("a", "a\n\n"), b = dir.Write("b", "b\n");
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {{"-r", "-e", "--skip-lines", "1", "--banner", "-H"},
       "a,b\r\n\r\n",
       "weftline-join: -r applies to vertical joins only; ignored\n"
       "weftline-join: -e applies to vertical joins only; ignored\n"
       "weftline-join: --skip-lines applies to vertical joins only; ignored\n"
       "weftline-join: --banner applies to vertical joins only; ignored\n"},
      // Named once each, as the short option whatever the spelling.
      {{"-re", "--remove-blank", "--banner=x", "-H"},
       "a,b\r\n\r\n",
       "weftline-join: -r applies to vertical joins only; ignored\n"
       "weftline-join: -e applies to vertical joins only; ignored\n"
       "weftline-join: --banner applies to vertical joins only; ignored\n"},
      {{"--quote", "--align", "-c", ";"},
       "a\r\n\r\nb\r\n",
       "weftline-join: --quote applies to horizontal joins only; ignored\n"
       "weftline-join: --align applies to horizontal joins only; ignored\n"
       "weftline-join: -c applies to horizontal joins only; ignored\n"},
      {{"--separator", "tab"},
       "a\r\n\r\nb\r\n",
       "weftline-join: -s applies to horizontal joins only; ignored\n"},
      // Options of the join's own direction, and of both, are used without a word.
      {{"-H", "--align", "-c", ";", "--line-end", "lf"}, "a;b\n;\n", ""},
      {{"-r", "--line-end", "lf"}, "a\nb\n", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--stdout"};
    if (std::find(c.args.begin(), c.args.end(), "-H") != c.args.end()) args.push_back("-s");
    if (args.size() == 2) args.push_back("comma");
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {a, b});
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 0) << c.err;
    EXPECT_EQ(run.out, c.out) << c.err;
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(WeftlineJoin, HelpNamesEveryOption) {
  const RunResult help = RunJoin({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--output-folder", "--output-name", "--stdout", "--horizontal", "--separator", "--custom",
        "--align", "--quote", "--decompress", "--add-enter", "--remove-blank", "--skip-lines",
        "--banner", "--line-end", "--extension", "--files-from", "--null", "--help", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const RunResult version = RunJoin({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("weftline-join ", 0), 0u) << version.out;
}

TEST(WeftlineJoin, FilesFromGivenTwiceReadsEveryListInOrder) {
  testing::TempDir dir;
  const std::string a = dir.Write("a", "a"), b = dir.Write("b", "b"), c = dir.Write("c", "c");
  dir.Write("one", a + "\n" + b + "\n");
  const RunResult run =
      RunJoin({"--stdout", "--files-from", dir / "one", c, "--files-from", "-"}, a + "\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // The FILE arguments first, then each list as given.
  EXPECT_EQ(run.out, "c\r\na\r\nb\r\na\r\n");
}

TEST(WeftlineJoin, ASavedListRunsFromAnyFolderAndAListThatIsNoTextIsRefused) {
  testing::TempDir dir;
  const std::string a = dir.Write("logs/a.log", "a"), b = dir.Write("logs/b b.log", "b");
  dir.Write("logs/old/c.log", "c");
  const std::string gone = dir / "logs/gone.log";
  // As the window saves it (absolute paths, LF ends), then edited by hand: an empty line, CR LF,
  // and lines relative to the list's own folder.
  const std::string list =
      dir.Write("lists/week.weftlist",
                b + "\n" + gone + "\n\n" + a + "\r\n../logs/old/c.log\nz/../../logs/a.log\n");
  const RunResult run = RunJoin({"--stdout", "--files-from", list}, "", dir.Dir("elsewhere"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "b\r\na\r\nc\r\na\r\n");
  EXPECT_EQ(run.err, "weftline-join: " + gone + ": No such file or directory\n");
  // Named relatively, the list is found from the current folder and its lines from its own.
  const RunResult relative =
      RunJoin({"--stdout", "--files-from", "week.weftlist"}, "", dir / "lists");
  EXPECT_EQ(relative.out, run.out);

  const struct {
    std::string bytes;
    std::string reason;
  } bad[] = {
      {a + "\n/caf\xE9.log\n",
       "Not a list of paths: line 2 is not UTF-8 text (names in another encoding can be given "
       "NUL-ended, with -0)"},
      {a + std::string("\n\0", 2), "Not a list of paths: line 2 holds a NUL byte"},
  };
  for (const auto& c : bad) {
    const std::string named = dir.Write("lists/bad.weftlist", c.bytes);
    const RunResult refused = RunJoin({"--stdout", a, "--files-from", named});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "weftline-join: " + named + ": " + c.reason + "\n");
  }
  const RunResult folder = RunJoin({"--stdout", "--files-from", dir / "logs"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "weftline-join: " + dir / "logs" + ": Is a directory\n");
}

TEST(WeftlineJoin, AListLineThatIsNoRegularFileIsRefusedWithoutBeingOpened) {
  testing::TempDir dir;
  const std::string a = dir.Write("a", "a"), b = dir.Write("b", "b");
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer that waits for a reader: a join that opened the pipe would read its line.
  std::thread writer([&] { std::ofstream(fifo) << "piped\n"; });
  dir.Write("list", a + "\n" + fifo + "\n/dev/null\n" + b + "\n");
  const RunResult run = RunJoin({"--stdout", "--files-from", dir / "list"});
  // Let the writer go, whatever the run did.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  ::close(reader);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "a\r\nb\r\n");
  EXPECT_EQ(run.err, "weftline-join: " + fifo +
                         ": Not a regular file\n"
                         "weftline-join: /dev/null: Not a regular file\n");
}

TEST(WeftlineJoin, AListFromADescriptorTakesItsLinesFromTheCurrentFolder) {
  testing::TempDir dir;
  dir.Write("here/a.txt", "a");
  // Standard input is a pipe here, as <(find ...) gives one; /dev/fd is no folder of files.
  for (const char* list : {"/dev/fd/0", "/dev/stdin", "-"}) {
    const RunResult run = RunJoin({"--stdout", "--files-from", list}, "a.txt\n", dir / "here");
    EXPECT_EQ(run.status, 0) << list << ": " << run.err;
    EXPECT_EQ(run.out, "a\r\n") << list;
  }
}

TEST(WeftlineJoin, ABannerShowsAListsLineAsWritten) {
  testing::TempDir dir;
  dir.Write("lists/sub/deeper/h.csv", "h");
  const std::string typed = dir.Write("t.txt", "t");
  dir.Write("lists/l.weftlist", "sub/deeper/h.csv\n./sub/../sub/deeper/h.csv\n");
  const RunResult run = RunJoin(
      {"--stdout", "--banner=[{path}] {name}", typed, "--files-from", "../lists/l.weftlist"}, "",
      dir.Dir("elsewhere"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[" + typed +
                         "] t.txt\r\nt\r\n"
                         "[sub/deeper/h.csv] h.csv\r\nh\r\n"
                         "[./sub/../sub/deeper/h.csv] h.csv\r\nh\r\n");
}

TEST(WeftlineJoin, AnInputNamingTheOutputBeforeItExistsIsRefusedAlikeInBothDirections) {
  for (const char* direction : {"-e", "-H"}) {
    testing::TempDir dir;
    dir.Dir("out");
    const std::string output = dir / "out/joined.txt";
    const RunResult run = RunJoin({direction, "-o", dir / "out", output, dir.Write("a", "a")});
    EXPECT_EQ(run.status, 2) << direction;
    EXPECT_EQ(run.err, "weftline-join: " + output + ": input file is output file\n") << direction;
    EXPECT_EQ(testing::ReadBytes(output), "<missing>") << direction;
  }
}

TEST(WeftlineJoin, AFolderWalkNeverLeavesTheFolderItWasGiven) {
  testing::TempDir dir;
  dir.Write("t/a.txt", "a\n");
  dir.Write("t/sub/b.txt", "b\n");
  dir.Write("secret.txt", "key\n");
  dir.Write("elsewhere/c.txt", "c\n");
  const struct {
    const char* link;
    const char* target;
  } links[] = {
      {"t/me", "/proc/self"},                 // the whole file system, through its root
      {"t/devices", "/dev"},                  // the program's own standard output among them
      {"t/sub/up", "../.."},                  // the parent of the folder given
      {"t/beside", "../elsewhere"},           // a folder beside it
      {"t/sub/key.txt", "../../secret.txt"},  // a file outside
      {"t/sub/alias.txt", "../a.txt"},        // inside: taken
      {"t/sub/down", "."},                    // inside, and walked already
  };
  for (const auto& l : links) ASSERT_EQ(::symlink(l.target, (dir / l.link).c_str()), 0);
  // Named directly, and through a link to it: the folder given may be a link itself.
  ASSERT_EQ(::symlink("t", (dir / "named").c_str()), 0);
  for (const char* named : {"t", "named"}) {
    const std::string t = dir / named;
    const RunResult run = RunJoin({"--stdout", t});
    EXPECT_EQ(run.status, 0) << named;
    EXPECT_EQ(run.out, "a\r\na\r\nb\r\n") << named;
    // Folders as the walk meets them, level by level, then the files folder by folder.
    EXPECT_EQ(run.err, "weftline-join: " + t + "/beside: link leads outside " + t + "; left out\n" +
                           "weftline-join: " + t + "/devices: link leads outside " + t +
                           "; left out\n" + "weftline-join: " + t + "/me: link leads outside " + t +
                           "; left out\n" + "weftline-join: " + t + "/sub/up: link leads outside " +
                           t + "; left out\n" + "weftline-join: " + t +
                           "/sub/key.txt: link leads outside " + t + "; left out\n")
        << named;
  }
  // A failure elsewhere still decides the exit status alone.
  const RunResult with_failure = RunJoin({"--stdout", dir / "t", dir / "gone"});
  EXPECT_EQ(with_failure.status, 1);
}

TEST(WeftlineJoin, AFolderWalkTakesEveryNameAndEveryLengthOfPath) {
  testing::TempDir dir;
  // Bytes that are not UTF-8, a question mark, a control: all names of files on Linux.
  dir.Write("t/latin1 caf\xE9.txt", "1\n");
  dir.Write("t/what?.txt", "2\n");
  dir.Write("t/bell\a/x.txt", "3\n");
  std::string deep = "t/long";
  while (deep.size() < 400) deep += "/" + std::string(60, 'd');
  dir.Write(deep + "/y.txt", "4\n");
  const RunResult run = RunJoin({"--stdout", dir / "t"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "1\r\n2\r\n3\r\n4\r\n");
  // Such a name is quoted where a message names it.
  ::chmod((dir / "t/latin1 caf\xE9.txt").c_str(), 0);
  const RunResult quoted = RunJoin({"--stdout", dir / "t/latin1 caf\xE9.txt"});
  if (::geteuid() != 0) {
    EXPECT_EQ(quoted.err,
              "weftline-join: $'" + dir.path() + "/t/latin1 caf\\351.txt': Permission denied\n");
  }
}

TEST(WeftlineJoin, ALinkAtTheOutputNameIsReplacedNeverTakenForItsTarget) {
  for (const char* direction : {"-e", "-H"}) {
    testing::TempDir dir;
    dir.Write("in/a.txt", "a\n");
    dir.Write("in/b.txt", "b\n");
    dir.Dir("out");
    ASSERT_EQ(::symlink("../in/a.txt", (dir / "out/joined.txt").c_str()), 0);
    const RunResult run = RunJoin({direction, "-o", dir / "out", dir / "in"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::ReadBytes(dir / "out/joined.txt"),
              direction[1] == 'e' ? "a\r\n\r\nb\r\n\r\n" : "ab\r\n")
        << direction;
    EXPECT_EQ(testing::ReadBytes(dir / "in/a.txt"), "a\n");
  }
}

TEST(WeftlineJoin, AHardLinkPlantedAtTheOutputNameIsNeverWrittenThrough) {
  // Another program of the user's keeps putting another name of victim.txt at the output's
  // name while the joins run; whatever the joins say, victim.txt keeps its text.
  testing::TempDir dir;
  dir.Dir("out");
  std::string lines;
  for (int i = 1; i <= 300000; ++i) lines += std::to_string(i) + "\n";
  const std::string a = dir.Write("a.txt", lines), b = dir.Write("b.txt", lines);
  const std::string victim = dir.Write("victim.txt", "PRECIOUS\n");
  const std::string planted = dir / "out/.t", output = dir / "out/joined.txt";
  const pid_t planter = ::fork();
  if (planter == 0) {
    for (;;) {
      ::link(victim.c_str(), planted.c_str());
      ::rename(planted.c_str(), output.c_str());
    }
  }
  ASSERT_GT(planter, 0);
  // A run wins the name, or ends on its output (the name was taken again, or turned to another
  // file under it): never a refusal, never a write into another file.
  for (int run = 0; run < 20; ++run) {
    const RunResult joined = RunJoin({run % 2 ? "-H" : "-e", "-o", dir / "out", a, b});
    EXPECT_TRUE(joined.status == 0 || joined.status == 1) << joined.err;
  }
  ::kill(planter, SIGKILL);
  ::waitpid(planter, nullptr, 0);
  EXPECT_EQ(testing::ReadBytes(victim), "PRECIOUS\n");
}

TEST(WeftlineJoin, LocksAnOutputFolderThatCanBeEnteredButNotListed) {
  // The first join waits for its named pipe's writer while it holds the folder; a second one
  // into the same folder is refused meanwhile.
  testing::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string box = dir.Dir("box");
  // The lock files live where the test can take them away: a runtime folder of the user's own.
  const std::string runtime = dir.Dir("run");
  if (::geteuid() == 0) (void)!::chown(runtime.c_str(), testing::kNobody, testing::kNobody);
  ::chmod(runtime.c_str(), 0700);
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ::chmod(fifo.c_str(), 0666);
  const std::string a = dir.Write("a", "a\n");
  ::chmod(a.c_str(), 0644);
  // The other user runs a copy of the program kept here: the build itself may lie in a folder
  // closed to others, such as root's home.
  const std::string program = dir / "weftline-join";
  std::filesystem::copy_file(WEFTLINE_JOIN_PATH, program);
  ::chmod(program.c_str(), 0755);
  ::chmod(box.c_str(), 0333);  // entered and written, never listed
  // Runs the copy with `args`, standard error into `err`, and returns its process id. Only the
  // copy gets the runtime folder: the work below may run in this process, whose later tests
  // must keep their own.
  const auto start = [&](std::vector<std::string> args, const std::string& err) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("TMPDIR", runtime.c_str(), 1);
      const int quiet = ::open("/dev/null", O_RDWR);
      ::dup2(quiet, 0);
      ::dup2(quiet, 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      testing::ExecJoin(args, program);
    }
    return pid;
  };
  const std::optional<std::string> result = testing::RunUnprivileged([&] {
    const std::string err = runtime + "/err";
    // The temporary folder itself may be closed to others (TMPDIR inside a home folder), or the
    // copy's libraries out of this user's reach.
    int status = 0;
    if (::access(program.c_str(), X_OK) != 0 ||
        !testing::AwaitEnd(start({"--version"}, err), status) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return "unreachable: " + testing::ReadBytes(err);
    std::string seen = ::access(box.c_str(), R_OK) == 0 ? "listable " : "";
    const pid_t first = start({"-o", box, fifo}, "/dev/null");
    // The first join has opened the pipe, the folder locked before: it now waits for bytes.
    const int writer = testing::OpenWhenReaderComes(fifo);
    if (writer < 0) ::kill(first, SIGKILL);
    if (!testing::AwaitEnd(start({"-o", box, a}, err), status)) return std::string("hung");
    seen += std::to_string(WEXITSTATUS(status)) + " " + testing::ReadBytes(err);
    if (writer >= 0) {
      (void)!::write(writer, "p\n", 2);
      ::close(writer);
    }
    if (!testing::AwaitEnd(first, status)) return std::string("hung");
    seen += std::to_string(WEXITSTATUS(status)) + " " + testing::ReadBytes(box + "/joined.txt");
    return seen;
  });
  ASSERT_TRUE(result.has_value());
  if (result->starts_with("unreachable"))
    GTEST_SKIP() << "another user cannot run a copy of the program from " << dir.path() << ": "
                 << result->substr(std::string("unreachable: ").size());
  if (result->starts_with("listable")) GTEST_SKIP() << "permission bits bind no one here";
  EXPECT_EQ(*result, "2 weftline-join: Another join is writing into " + box +
                         ". Try again when it has finished.\n0 p\r\n");
}

// The join options that `args` give, parsed as the program parses its command line.
JoinOptions ParsedOptions(std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>("weftline-join")};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  optind = 0;  // getopt starts over
  Arguments arguments;
  const std::optional<int> status =
      ParseArguments(static_cast<int>(argv.size()) - 1, argv.data(), arguments);
  EXPECT_FALSE(status.has_value()) << ::testing::PrintToString(args);
  return arguments.request.options;
}

TEST(WeftlineJoinEncodings, EncodingOptionsTakeNamesAndAliasesInAnyCase) {
  const struct {
    std::vector<std::string> args;
    JoinOptions expected;
  } cases[] = {
      {{}, JoinOptions{}},
      {{"--from-encoding", "auto"}, EncodingOptions(ReadEncoding::kDetect, "", "WINDOWS-1252", "")},
      {{"--from-encoding=latin1"},
       EncodingOptions(ReadEncoding::kNamed, "ISO-8859-1", "WINDOWS-1252", "")},
      {{"--from-encoding", "SJIS", "--to-encoding", "utf8"},
       EncodingOptions(ReadEncoding::kNamed, "SHIFT_JIS", "WINDOWS-1252", "UTF-8")},
      {{"--from-encoding", "auto", "--fallback-encoding", "CP1251"},
       EncodingOptions(ReadEncoding::kDetect, "", "WINDOWS-1251", "")},
      // The last word counts, as for every option.
      {{"--from-encoding", "koi8-r", "--from-encoding", "as-is"}, JoinOptions{}},
      {{"--from-encoding", "koi8-r", "--from-encoding", "auto"},
       EncodingOptions(ReadEncoding::kDetect, "", "WINDOWS-1252", "")},
      {{"--to-encoding", "Windows-1250", "--to-encoding", "auto"}, JoinOptions{}},
      {{"--to-encoding", "utf-8-bom"},
       EncodingOptions(ReadEncoding::kAsTheyAre, "", "WINDOWS-1252", "UTF-8-BOM")},
      {{"--to-encoding", "utf-16be"},
       EncodingOptions(ReadEncoding::kAsTheyAre, "", "WINDOWS-1252", "UTF-16BE")},
      // UTF-32 is read, never written.
      {{"--from-encoding", "utf-32le"},
       EncodingOptions(ReadEncoding::kNamed, "UTF-32LE", "WINDOWS-1252", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(ParsedOptions(c.args), c.expected);
  }
}

TEST(WeftlineJoinEncodings, ANameThatCannotBeUsedIsAUsageErrorPointingToTheList) {
  testing::TempDir dir;
  const std::string a = dir.Write("a", "a");
  const std::string list = " (see 'weftline-join --list-encodings')\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--from-encoding", "klingon"},
       "weftline-join: unknown encoding 'klingon' for --from-encoding" + list},
      {{"--from-encoding", ""}, "weftline-join: unknown encoding '' for --from-encoding" + list},
      {{"--fallback-encoding", "auto"},
       "weftline-join: unknown encoding 'auto' for --fallback-encoding" + list},
      {{"--to-encoding", "as-is"},
       "weftline-join: unknown encoding 'as-is' for --to-encoding" + list},
      {{"--to-encoding", "utf-32be"},
       "weftline-join: --to-encoding: UTF-32BE can be read but not written" + list},
      {{"--to-encoding", "UTF32LE"},
       "weftline-join: --to-encoding: UTF-32LE can be read but not written" + list},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", dir.path(), a});
    const RunResult run = RunJoin(args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(dir / "joined.txt")) << c.err;
  }
  // A fallback without detection changes nothing, and says so.
  const RunResult ignored = RunJoin({"--stdout", "--fallback-encoding", "latin2", a});
  EXPECT_EQ(ignored.status, 0);
  EXPECT_EQ(ignored.out, "a\r\n");
  EXPECT_EQ(ignored.err,
            "weftline-join: --fallback-encoding applies to --from-encoding auto only; ignored\n");
}

TEST(WeftlineJoinEncodings, ListEncodingsShowsEachNameWhetherItIsWrittenItsLabelAndAliases) {
  const RunResult run = RunJoin({"--list-encodings", "-o", "/nonexistent"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < run.out.size();) {
    const std::size_t end = run.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(run.out.substr(at, end - at));
    at = end + 1;
  }
  const auto encodings = KnownEncodings();
  ASSERT_EQ(lines.size(), encodings.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Encoding& encoding = encodings[i];
    const std::string& line = lines[i];
    SCOPED_TRACE(line);
    // The name first, alone, so that a script takes it with `cut -d' ' -f1`.
    EXPECT_EQ(line.substr(0, line.find(' ')), encoding.name);
    EXPECT_NE(line.find(encoding.writable() ? "  read, write  " : "  read only  "),
              std::string::npos);
    EXPECT_NE(line.find(encoding.label()), std::string::npos);
    for (const std::string_view alias : encoding.aliases)
      EXPECT_NE(line.find(alias), std::string::npos) << alias;
  }
  // The columns line up: every label starts at the same place.
  EXPECT_EQ(lines.front().find("Unicode (UTF-8)"), lines.back().find("Korean (EUC-KR)"));
  EXPECT_NE(run.out.find("UTF-32LE"), std::string::npos);
  const RunResult help = RunJoin({"--help"});
  for (const char* option :
       {"--from-encoding", "--fallback-encoding", "--to-encoding", "--list-encodings"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// What `window` writes on standard error when a join with `notes` ends.
std::string NotesShown(CliWindow& window, const EncodingNotes& notes) {
  JoinTally tally;
  tally.files = 3;
  tally.files_in = 3;
  tally.encoding_notes = notes;
  ::testing::internal::CaptureStderr();
  window.JoinEnded(tally);
  return ::testing::internal::GetCapturedStderr();
}

TEST(WeftlineJoinEncodings, TheRunsEncodingNotesFollowItOnStandardErrorByPath) {
  CliWindow window{CliRequest{}};
  EXPECT_EQ(NotesShown(window, EncodingNotes{}), "");
  EncodingNotes notes;
  notes.fallback = "WINDOWS-1252";
  notes.by_fallback = {"in/a.txt", "/data/b.txt", "c.txt", "d.txt", "/dev/stdin"};
  notes.unreadable = {{"in/a.txt", "SHIFT_JIS", 2}, {"/dev/stdin", "SHIFT_JIS", 1}};
  notes.unwritable = {{"new\nline.txt", "WINDOWS-1251", 12}};
  EXPECT_EQ(NotesShown(window, notes),
            "weftline-join: 5 files read as Windows-1252 by default: in/a.txt, /data/b.txt, "
            "c.txt, d.txt, standard input\n"
            "weftline-join: 2 bytes in in/a.txt could not be read as Shift_JIS\n"
            "weftline-join: 1 byte in standard input could not be read as Shift_JIS\n"
            "weftline-join: 12 characters of $'new\\nline.txt' cannot be written in "
            "Windows-1251; written as ?\n");
}

}  // namespace
}  // namespace weftline
