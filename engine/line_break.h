#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace weftline {

// Where a line ends: the length of its content and of its terminator.
struct LineBreak {
  std::size_t content;
  std::size_t terminator;  // 2 for CR LF, 1 for LF or CR alone, 0 when none was found
};

// The first CR or LF among the `size` bytes at `text`, or null when there is none. One pass,
// 16 bytes a step: looking for each of the two separately would scan the rest of the text for
// the one that does not occur, once per line.
inline const char* FindCrOrLf(const char* text, std::size_t size) {
  const char* p = text;
  const char* const end = text + size;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Bit i is set when byte i of the 16 at `at` is CR or LF.
  auto hits = [&](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
  };
  if (size >= 16) {
    for (; end - p >= 16; p += 16) {
      if (const int found = hits(p)) return p + __builtin_ctz(static_cast<unsigned>(found));
    }
    if (p == end) return nullptr;
    // The last 16 bytes, overlapping bytes already known to hold neither: no read past the end.
    const int found = hits(end - 16);
    return found ? end - 16 + __builtin_ctz(static_cast<unsigned>(found)) : nullptr;
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\r' || *p == '\n') return p;
  }
  return nullptr;
}

// The terminator of a line as text that outlives every buffer: CR LF, LF or CR, from its first
// byte and its length as LineBreak gives them; empty for none.
inline std::string_view TerminatorText(char first, std::size_t size) {
  if (size == 2) return {"\r\n", 2};
  if (size == 0) return {};
  return first == '\n' ? std::string_view("\n", 1) : std::string_view("\r", 1);
}

// Finds the end of the line that starts at `text` (of `size` bytes): at CR LF, at LF alone or
// at CR alone. A CR as the very last byte counts as a terminator only when `at_end` says no
// more text follows; otherwise the answer is "none found" so the caller reads more first.
// `may_have_cr` false looks for LF alone.
inline LineBreak FindLineBreak(const char* text, std::size_t size, bool at_end,
                               bool may_have_cr = true) {
  const char* found = may_have_cr ? FindCrOrLf(text, size)
                                  : static_cast<const char*>(std::memchr(text, '\n', size));
  if (!found) return {size, 0};
  const auto at = static_cast<std::size_t>(found - text);
  if (*found == '\n') return {at, 1};
  if (at + 1 < size) return {at, text[at + 1] == '\n' ? 2u : 1u};
  return {at, at_end ? 1u : 0u};
}

}  // namespace weftline
