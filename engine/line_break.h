#pragma once

#include <cstddef>
#include <cstring>

namespace weftline {

// Where a line ends: the length of its content and of its terminator.
struct LineBreak {
  std::size_t content;
  std::size_t terminator;  // 2 for CR LF, 1 for LF or CR alone, 0 when none was found
};

// Finds the end of the line that starts at `text` (of `size` bytes): at CR LF, at LF alone or
// at CR alone. A CR as the very last byte counts as a terminator only when `at_end` says no
// more text follows; otherwise the answer is "none found" so the caller reads more first.
// `may_have_cr` false skips the search for CR.
inline LineBreak FindLineBreak(const char* text, std::size_t size, bool at_end,
                               bool may_have_cr = true) {
  const auto* lf = static_cast<const char*>(std::memchr(text, '\n', size));
  const std::size_t stop = lf ? static_cast<std::size_t>(lf - text) : size;
  const auto* cr = may_have_cr ? static_cast<const char*>(std::memchr(text, '\r', stop)) : nullptr;
  if (cr) {
    const auto at = static_cast<std::size_t>(cr - text);
    if (at + 1 < size) return {at, text[at + 1] == '\n' ? 2u : 1u};
    return {at, at_end ? 1u : 0u};
  }
  if (lf) return {stop, 1};
  return {size, 0};
}

}  // namespace weftline
