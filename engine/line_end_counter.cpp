#include "engine/line_end_counter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

namespace weftline {

void LineEndCounter::Count(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // 16 bytes a step, counted in byte lanes that are summed before they can overflow. Each step
  // also looks one byte ahead for the LF of a CR LF, so it stops 17 bytes before the end.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  auto sum = [&](__m128i lanes) {
    const __m128i halves = _mm_sad_epu8(lanes, zero);
    return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
  };
  while (n - i >= 17) {
    std::size_t steps = std::min<std::size_t>((n - i - 1) / 16, 255);
    __m128i lfs = zero, crs = zero, pairs = zero;
    for (; steps > 0; --steps, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      const __m128i is_cr = _mm_cmpeq_epi8(bytes, cr);
      lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(bytes, lf));
      crs = _mm_sub_epi8(crs, is_cr);
      pairs = _mm_sub_epi8(pairs, _mm_and_si128(is_cr, _mm_cmpeq_epi8(next, lf)));
    }
    lf_ += sum(lfs);
    cr_ += sum(crs);
    crlf_ += sum(pairs);
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n') {
      ++lf_;
    } else if (p[i] == '\r') {
      ++cr_;
      if (i + 1 < n && p[i + 1] == '\n') ++crlf_;
    }
  }
}

}  // namespace weftline
