#include "common/end_by_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace weftline {

void EndBySignal(int signal) {
  std::fflush(nullptr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // Only reached when the signal's default action does not end a program.
  ::_exit(128 + signal);
}

}  // namespace weftline
