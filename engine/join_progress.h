#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace weftline {

// Sets the progress bar to file `file`'s share of the list, counted against the list's rows as
// they are now (the user may add rows during a join). Throws "Division by zero" for an empty
// list.
void ShowFileShare(JoinControls& window, int file);

// The progress text while the file at `path` is joined: "Processing: " and its name.
UserText ProcessingText(std::string_view path);

}  // namespace weftline
