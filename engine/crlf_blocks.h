#pragma once

#include <cstddef>

namespace weftline {

// Where passing over CR LF lines block by block stopped.
struct BlockPass {
  long lines = 0;             // lines passed
  std::size_t line_end = 0;   // just after the last LF passed, when lines > 0
  std::size_t resume_at = 0;  // where the line-by-line search goes on
};

// Passes the 64-byte blocks from `at` (where no line end is pending) to `end` of `text` in which
// every CR is followed by LF and every LF follows a CR, counting their lines, until a block would
// reach `wanted` lines or breaks the rule. Most of a file of CR LF lines is passed so, without a
// search a line; what is left goes line by line. Without SSE2, passes nothing.
BlockPass PassCrLfBlocks(const char* text, std::size_t at, std::size_t end, long wanted);

// The same for lines that end in CR LF, LF or CR alike (a join that keeps each line's end): every
// block is passed, its lines counted, until a block would reach `wanted` lines; a block is
// passed only with a byte after it, which tells whether a CR at its end is followed by LF.
// Without SSE2, passes nothing.
BlockPass PassLineBlocks(const char* text, std::size_t at, std::size_t end, long wanted);

}  // namespace weftline
