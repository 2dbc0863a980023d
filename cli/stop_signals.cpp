#include "cli/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace weftline {
namespace {

volatile sig_atomic_t caught_signal = 0;

void NoteStopSignal(int signal) { caught_signal = signal; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes under way go on rather than fail; the join looks at the flag soon enough.
  // The first signal puts the default action back, so a second one is not held up by a run
  // that cannot reach its next yield (an input that never ends, a stuck file system).
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM}) {
    // A signal ignored when the program started (a job in the background) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int CaughtStopSignal() { return caught_signal; }

}  // namespace weftline
