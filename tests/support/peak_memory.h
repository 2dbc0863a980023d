#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

namespace weftline::testing {

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in KiB.
inline long MemoryKib(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// How much memory `work` took beyond what was in use before it, at its peak, in KiB: run in a
// child process whose peak is set back to its size first (a child starts with its parent's).
// -1 when the work failed (returned false).
inline long PeakKibOf(const std::function<bool()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = MemoryKib("VmRSS");
    long grown = work() ? MemoryKib("VmHWM") - before : -1;
    if (::write(pipe_fds[1], &grown, sizeof grown) != sizeof grown) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  long grown = -1;
  if (::read(pipe_fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  return grown;
}

}  // namespace weftline::testing
