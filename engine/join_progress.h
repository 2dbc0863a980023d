#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace weftline {

// Sets `progress` to file `file`'s share of the list, counted against the rows of `rows` as
// they are now (the user may add rows during a join). Throws "Division by zero" for an empty
// list.
void ShowFileShare(JoinRequest& rows, JoinProgress& progress, int file);

// The progress text while the file at `path` is joined: "Processing: " and its name.
UserText ProcessingText(std::string_view path);

}  // namespace weftline
