// weftline-join stopped by SIGINT, SIGTERM or SIGHUP in the middle of a large join: the real
// program, real files and real signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/start_join.h"
#include "tests/support/blocking_calls.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::StartJoin;

// The size of `path`, -1 when it does not exist.
long long SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Writes `lines` lines "<prefix><n>" each ending with LF (so that the join has to convert them
// to CR LF, line by line) and returns the path.
std::string WriteLines(const testing::TempDir& dir, const std::string& name,
                       const std::string& prefix, int lines) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * (prefix.size() + 9));
  char number[16];
  for (int n = 0; n < lines; ++n) {
    std::snprintf(number, sizeof number, "%07d\n", n);
    text += prefix;
    text += number;
  }
  return dir.Write(name, text);
}

struct SignalCase {
  const char* name;
  int signal;
  bool horizontal;
};

class StopSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StopSignalTest, CutsTheOutputBackToWholeFilesOrRowsAndEndsByTheSignal) {
  const SignalCase& c = GetParam();
  testing::TempDir dir;
  // One input of 2 MB listed many times: large enough that the join is still running when it
  // has written its first bytes, while the files on disk stay small.
  constexpr int kLines = 200000;
  const std::string input = WriteLines(dir, "in.txt", "line", kLines);
  std::vector<std::string> args = {"-o", dir / "out"};
  if (c.horizontal) {
    args.push_back("-H");
    args.push_back("-s");
    args.push_back("comma");
  }
  dir.Dir("out");
  for (int i = 0; i < (c.horizontal ? 60 : 400); ++i) args.push_back(input);
  const std::string output = dir / "out/joined.txt";
  const std::string err = dir / "err";

  const pid_t pid = StartJoin(args, err);
  ASSERT_GT(pid, 0);
  // Signal as soon as something has been written; give up after a minute.
  int status = 0;
  const bool written = testing::AwaitChangeIn(dir / "out", pid, [&] { return SizeOf(output) > 0; });
  ASSERT_FALSE(testing::HasEnded(pid)) << "the join ended before it could be stopped";
  ASSERT_TRUE(written) << "nothing was written within a minute";
  ASSERT_EQ(::kill(pid, c.signal), 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_EQ(testing::ReadBytes(err), "weftline-join: Stopped.\n");

  const std::string joined = testing::ReadBytes(output);
  if (c.horizontal) {
    // Whole rows only: row r is line r of every file, comma-separated.
    std::ifstream in(output, std::ios::binary);
    std::string row;
    std::size_t rows = 0;
    std::size_t bytes = 0;
    char number[16];
    while (std::getline(in, row)) {
      std::snprintf(number, sizeof number, "line%07zu", rows);
      std::string expected;
      for (int i = 0; i < 60; ++i) expected += (i ? "," : "") + std::string(number);
      ASSERT_EQ(row, expected + "\r") << "row " << rows;
      bytes += row.size() + 1;
      ++rows;
    }
    EXPECT_EQ(bytes, joined.size());  // nothing after the last whole row
    EXPECT_LT(rows, static_cast<std::size_t>(kLines));
  } else {
    // Whole files only: some copies of the input with CR LF, and nothing of the next.
    std::string one = testing::ReadBytes(input);
    std::string converted;
    converted.reserve(one.size() + kLines);
    for (const char ch : one) {
      if (ch == '\n') converted += '\r';
      converted += ch;
    }
    ASSERT_EQ(joined.size() % converted.size(), 0u) << joined.size() << " bytes";
    const std::size_t files = joined.size() / converted.size();
    EXPECT_LT(files, 400u);
    for (std::size_t i = 0; i < files; ++i)
      ASSERT_EQ(joined.compare(i * converted.size(), converted.size(), converted), 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SignalCase{"SigintVertical", SIGINT, false},
                                           SignalCase{"SigtermVertical", SIGTERM, false},
                                           // A hang-up (the terminal closed) stops as SIGTERM.
                                           SignalCase{"SighupVertical", SIGHUP, false},
                                           SignalCase{"SighupHorizontal", SIGHUP, true},
                                           SignalCase{"SigintHorizontal", SIGINT, true},
                                           SignalCase{"SigtermHorizontal", SIGTERM, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace weftline
