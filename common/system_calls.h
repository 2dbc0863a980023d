#pragma once

#include <dirent.h>

#include <cerrno>
#include <memory>

// Small helpers around POSIX calls, shared by the engine and the folder services.
namespace weftline {

// Runs `call` (a system call that returns a negative number on failure) again as long as it
// fails with EINTR: a signal that interrupts a call is no failure of the call. Returns the last
// result; errno tells the failure when it is negative.
template <class Call>
auto RetryOnInterrupt(Call&& call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Closes a directory stream.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// An open directory stream, closed when it goes.
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace weftline
