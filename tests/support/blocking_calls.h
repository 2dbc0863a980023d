#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace weftline::testing {

// How long a test waits for another process to get where it needs it before it fails: long
// enough for a machine under heavy load, short enough that a hang ends the test.
inline constexpr std::chrono::minutes kProcessWaitLimit{1};

// Whether the process `pid` (a child of this process) has ended, without collecting its status,
// which stays for the caller's waitpid.
inline bool HasEnded(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == pid;
}

// Waits until the child `pid` ends and puts its status, as waitpid gives it, in `status`; true
// when it ended within kProcessWaitLimit. One that has not is killed (its status then says so)
// and the answer is false.
inline bool AwaitEnd(pid_t pid, int& status) {
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool ended = true;
  if (handle >= 0) {
    pollfd end{handle, POLLIN, 0};
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kProcessWaitLimit);
    int ready;
    while ((ready = ::poll(&end, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
    }
    ::close(handle);
    ended = ready > 0;
  }
  if (!ended) ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ended;
}

// Waits until `done` holds, asked again each time a file in `folder` is written, closed or
// renamed into it, and gives its last answer: false when the process `pid` (a child of this
// process) ended first or kProcessWaitLimit passed.
inline bool AwaitChangeIn(const std::string& folder, pid_t pid, const std::function<bool()>& done) {
  const int changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const bool watching =
      changes >= 0 && ended >= 0 &&
      ::inotify_add_watch(changes, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) >= 0;
  const auto deadline = std::chrono::steady_clock::now() + kProcessWaitLimit;
  bool answer = false;
  while (!(answer = done()) && watching) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd events[2] = {{changes, POLLIN, 0}, {ended, POLLIN, 0}};
    if (left.count() <= 0 || ::poll(events, 2, static_cast<int>(left.count())) <= 0 ||
        events[1].revents != 0)
      break;
    char drained[4096];
    while (::read(changes, drained, sizeof drained) > 0) {
    }
  }
  if (!answer && watching) answer = done();
  if (changes >= 0) ::close(changes);
  if (ended >= 0) ::close(ended);
  return answer;
}

// True once the process `pid` sleeps in the system call `call` (a SYS_ number, such as SYS_read
// or SYS_openat), on a descriptor that leads to `file` when one is given; false when it ended
// first or has not got there within kProcessWaitLimit. The kernel names the call a process
// sleeps in, and its arguments, in /proc/PID/syscall ("running" while it runs); the call's
// number is the same on every kernel of an architecture, where the kernel's own function names
// are not.
inline bool AwaitSleepIn(pid_t pid, long call, const std::string& file = "") {
  const std::string proc = "/proc/" + std::to_string(pid);
  const auto deadline = std::chrono::steady_clock::now() + kProcessWaitLimit;
  while (std::chrono::steady_clock::now() < deadline && !HasEnded(pid)) {
    std::ifstream state(proc + "/syscall");
    std::string number, first;
    if (state >> number >> first && number != "running" && std::stol(number) == call) {
      if (file.empty()) return true;
      char target[PATH_MAX];
      const std::string fd = proc + "/fd/" + std::to_string(std::stoull(first, nullptr, 16));
      const ssize_t n = ::readlink(fd.c_str(), target, sizeof target);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == file) return true;
    }
    // No event tells that another process fell asleep; the state is looked at again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Opens the named pipe `fifo` for writing, which the kernel completes the moment a reader opens
// it, and returns the descriptor; -1 when no reader came within kProcessWaitLimit (the open is
// then released by opening the pipe for reading here).
inline int OpenWhenReaderComes(const std::string& fifo) {
  std::packaged_task<int()> open_for_writing([fifo] { return ::open(fifo.c_str(), O_WRONLY); });
  std::future<int> opened = open_for_writing.get_future();
  std::thread opener(std::move(open_for_writing));
  if (opened.wait_for(kProcessWaitLimit) == std::future_status::ready) {
    opener.join();
    return opened.get();
  }
  const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  opener.join();
  if (const int late = opened.get(); late >= 0) ::close(late);
  if (release >= 0) ::close(release);
  return -1;
}

}  // namespace weftline::testing
