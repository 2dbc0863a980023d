#pragma once

#include "filelist/list_commands.h"

namespace weftline::testing {

// A window whose busy state the test sets.
struct Busy : BusyState {
  bool busy = false;
  bool IsBusy() const override { return busy; }
};

}  // namespace weftline::testing
