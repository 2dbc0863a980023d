#pragma once

#include <cstddef>

namespace weftline {

// How many of `files` may be open at once, raising the soft open-file limit to the hard one
// when the current one leaves too little room.
std::size_t RoomForOpenFiles(std::size_t files);

}  // namespace weftline
