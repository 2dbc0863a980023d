#pragma once

#include <cstddef>

namespace weftline {

// Raises the process's soft open-file limit to its hard one, so that a horizontal join can read
// many files in step rather than from copies of their texts. The programs call it once at
// start, before anything else is open; a limit that cannot be raised stays as it is.
void RaiseOpenFileLimit();

// How many of `files` may be open at once within the open-file limit the process has, after
// the descriptors open now and a few kept spare. The join never changes the limit: that is the
// program's, for the whole process (RaiseOpenFileLimit).
std::size_t RoomForOpenFiles(std::size_t files);

}  // namespace weftline
