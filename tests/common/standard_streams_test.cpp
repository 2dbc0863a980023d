#include "common/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace weftline {
namespace {

TEST(StandardStreams, ClosedOnesAreOpenedOnNullSoNoFileTakesTheirNumbers) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(STDIN_FILENO);
    ::close(STDERR_FILENO);
    OpenClosedStandardStreams();
    const int file = ::open("/dev/zero", O_RDONLY);
    // Each failed check is its own exit status.
    if (file <= STDERR_FILENO) ::_exit(2);
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1 || ::fcntl(STDERR_FILENO, F_GETFD) == -1) ::_exit(3);
    // What is written to standard error goes nowhere, without a failure.
    if (::write(STDERR_FILENO, "x", 1) != 1) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace weftline
