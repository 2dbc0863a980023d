#include "engine/open_file_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace weftline {
namespace {

// How many descriptors this process has open.
int OpenNow() {
  int open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++open;
  }
  return open;
}

// Runs `check` in a child process, whose limits it may change, and gives its exit status.
int InChild(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(check());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(RaiseOpenFileLimit, RaisesTheSoftLimitToTheHardOne) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  for (const bool already_raised : {false, true}) {
    const int status = InChild([&] {
      rlimit low = before;
      // Well above what is open, well below a hard limit that leaves room.
      low.rlim_cur = static_cast<rlim_t>(OpenNow() + 64);
      if (already_raised || low.rlim_cur > low.rlim_max) low.rlim_cur = low.rlim_max;
      if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return 2;
      RaiseOpenFileLimit();
      rlimit after{};
      ::getrlimit(RLIMIT_NOFILE, &after);
      if (after.rlim_max != low.rlim_max) return 3;
      return after.rlim_cur == low.rlim_max ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << (already_raised ? "already raised" : "low soft limit")
                         << " (3: hard limit changed, 4: soft limit not the hard one)";
  }
}

TEST(RoomForOpenFiles, LeavesRoomForWhatIsOpenUnderTheLimitItFinds) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  // The soft limit set above the descriptors open, and the room expected: what is left after
  // 32 spare, less one for the folder read to count them. The limit stays as it was.
  const struct {
    const char* name;
    int above_open;
    std::size_t files;
    std::size_t least, most;
  } cases[] = {
      {"room for all", 200, 100, 100, 100},
      {"room for some", 100, 1000, 67, 68},
      {"no room", 20, 1000, 0, 0},
  };
  for (const auto& c : cases) {
    const int status = InChild([&] {
      rlimit low = before;
      low.rlim_cur = static_cast<rlim_t>(OpenNow() + c.above_open);
      if (low.rlim_cur > low.rlim_max) return 0;
      if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return 2;
      const std::size_t room = std::min(RoomForOpenFiles(c.files), c.files);
      rlimit after{};
      ::getrlimit(RLIMIT_NOFILE, &after);
      if (after.rlim_cur != low.rlim_cur || after.rlim_max != low.rlim_max) return 3;
      return room >= c.least && room <= c.most ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << c.name << " (3: the limit changed, 4: room out of range)";
  }
}

}  // namespace
}  // namespace weftline
