#pragma once

#include <string>

#include "host/host.h"
#include "host/pacer.h"

namespace weftline {

// Appends the lines of `input` to `output`, each ending with CR LF. The first file (position
// 1 or less) creates or empties the output; later files append. With `add_enter` one empty
// line follows the file; with `remove_blank` lines that are empty or all spaces are left out.
// Every 1000th line updates the status text. A failure is reported as Main.JoinFilesFSO,
// naming the file it concerns, and ends this file; what was written stays.
// Returns false when the output could not be opened or written: that failure would recur
// with every later file, so the caller joins no more.
bool AppendFileToOutput(const std::string& input, const std::string& output, long file_position,
                        bool add_enter, bool remove_blank, JoinWindow& window, Pacer& pacer);

}  // namespace weftline
