#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace weftline::testing {

// In a child process: becomes `program` (weftline-join unless told) run with `args`; ends with
// status 127 when it cannot be run.
[[noreturn]] inline void ExecJoin(const std::vector<std::string>& args,
                                  const std::string& program = WEFTLINE_JOIN_PATH) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Starts weftline-join with `args` and returns its process id, standard output to /dev/null,
// standard error into the file `err`; its standard input is `in` when given.
inline pid_t StartJoin(const std::vector<std::string>& args, const std::string& err, int in = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (in >= 0) ::dup2(in, 0);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ExecJoin(args);
  }
  return pid;
}

}  // namespace weftline::testing
