#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/line_reader.h"
#include "engine/spill_file.h"

namespace weftline {

// The read buffer of a text read back from the spill file: a small part of the text, so that
// many small texts never take more than a fraction of their size, within `share`.
std::size_t SpilledShare(std::uint64_t size, std::size_t share);

// How many of the `lines` that `cut` gives of `text`, a text that ended early at damage, are
// whole: all but a last one that has no line end.
std::size_t WholeLines(const SpillFile& spill, const SpilledText& text, LineCut cut,
                       std::size_t lines);

}  // namespace weftline
