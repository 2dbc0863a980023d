#include "cli/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

#include "engine/file_handle.h"

namespace weftline {
namespace {

volatile sig_atomic_t caught_signal = 0;
volatile sig_atomic_t end_at_once = 0;

void NoteStopSignal(int signal) {
  caught_signal = signal;
  // Nothing has been written: the program ends as if the signal were not caught (the handler
  // is reset already, and the signal comes again once this returns).
  if (end_at_once) {
    ::raise(signal);
    return;
  }
  // A call that was about to wait when the signal came waits after all: interrupted again once
  // a second, it sees the stop (EndWaitsOnStop).
  ::alarm(1);
}

void InterruptAgain(int) {
  if (caught_signal != 0) ::alarm(1);
}

bool StopCaught() { return caught_signal != 0; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // Calls under way are interrupted rather than restarted: a read of a stream with nothing to
  // give, the open of a FIFO without its writer or a write into a full pipe would otherwise
  // hold the stop up for as long as they wait. The first signal puts the default action back,
  // so a second one is not held up by a run that cannot reach its next yield (a stuck file
  // system).
  action.sa_flags = SA_RESETHAND;
  // A hang-up (the terminal closed) stops the run as SIGTERM does.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored when the program started (a job in the background) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  struct sigaction again {};
  again.sa_handler = InterruptAgain;
  sigemptyset(&again.sa_mask);
  ::sigaction(SIGALRM, &again, nullptr);
  EndWaitsOnStop(StopCaught);
}

void EndAtOnceOnStop(bool at_once) { end_at_once = at_once ? 1 : 0; }

int CaughtStopSignal() { return caught_signal; }

}  // namespace weftline
