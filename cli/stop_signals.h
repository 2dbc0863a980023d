#pragma once

#include "common/end_by_signal.h"

namespace weftline {

// From now on SIGINT, SIGTERM and SIGHUP ask the run to stop instead of ending the program at
// once: the handler only notes the signal, and the join sees it at its next yield, or at once
// where it waits for a stream or a pipe, and cuts the output back to its last whole file or row.
// A second signal ends the program at once, as if uncaught.
void CatchStopSignals();

// While `at_once`, before anything is written (the lists are read), a stop signal ends the
// program at once, as if uncaught.
void EndAtOnceOnStop(bool at_once);

// The stop signal caught so far; 0 when none.
int CaughtStopSignal();

}  // namespace weftline
