#include "engine/crlf_blocks.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <cstdint>

namespace weftline {

#if defined(__SSE2__)
namespace {

// Where the CRs and the LFs are among the 64 bytes at `block`: bit i for byte i.
struct CrLfMasks {
  std::uint64_t cr;
  std::uint64_t lf;
};

inline CrLfMasks MasksOf64(const char* block) {
  const __m128i cr_bytes = _mm_set1_epi8('\r');
  const __m128i lf_bytes = _mm_set1_epi8('\n');
  CrLfMasks masks{0, 0};
  for (int k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    const auto shift = static_cast<unsigned>(16 * k);
    masks.cr |= std::uint64_t{static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr_bytes)))}
                << shift;
    masks.lf |= std::uint64_t{static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf_bytes)))}
                << shift;
  }
  return masks;
}

// The same with 32-byte compares, on processors that have them.
[[gnu::target("avx2")]] inline CrLfMasks MasksOf64Avx2(const char* block) {
  const __m256i cr_bytes = _mm256_set1_epi8('\r');
  const __m256i lf_bytes = _mm256_set1_epi8('\n');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  const auto cr_low =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr_bytes)));
  const auto cr_high =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr_bytes)));
  const auto lf_low =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf_bytes)));
  const auto lf_high =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf_bytes)));
  return {cr_low | std::uint64_t{cr_high} << 32, lf_low | std::uint64_t{lf_high} << 32};
}

// The number of bits set in `bits`, without the library call that a processor without its own
// instruction for it takes.
inline int BitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

[[gnu::target("popcnt")]] inline int BitCountPopcnt(std::uint64_t bits) {
  return __builtin_popcountll(bits);
}

// PassCrLfBlocks with the masks and the bit count of one kind of processor.
template <CrLfMasks (*Masks)(const char*), int (*Count)(std::uint64_t)>
[[gnu::always_inline]] inline BlockPass PassCrLfBlocksWith(const char* text, std::size_t at,
                                                           std::size_t end, long wanted) {
  BlockPass pass;
  std::uint64_t carry = 0;  // 1 when the block before ended in CR
  std::size_t i = at;
  while (end - i >= 64) {
    const CrLfMasks masks = Masks(text + i);
    if (masks.lf != ((masks.cr << 1) | carry)) break;
    if (masks.lf != 0) {
      const int lines = Count(masks.lf);
      if (pass.lines + lines >= wanted) break;
      pass.lines += lines;
      pass.line_end = i + static_cast<std::size_t>(64 - __builtin_clzll(masks.lf));
    }
    carry = masks.cr >> 63;
    i += 64;
  }
  // A CR that ended the last block passed is searched again with what follows it.
  pass.resume_at = i - carry;
  return pass;
}

// PassLineBlocks with the masks and the bit count of one kind of processor.
template <CrLfMasks (*Masks)(const char*), int (*Count)(std::uint64_t)>
[[gnu::always_inline]] inline BlockPass PassLineBlocksWith(const char* text, std::size_t at,
                                                           std::size_t end, long wanted) {
  BlockPass pass;
  std::uint64_t carry = 0;  // 1 when the last block passed ended in the CR of a CR LF
  std::size_t i = at;
  while (end - i > 64) {
    const CrLfMasks masks = Masks(text + i);
    // A line ends at each LF, and at each CR that no LF follows.
    const std::uint64_t lf_after = (masks.lf >> 1) | (std::uint64_t{text[i + 64] == '\n'} << 63);
    const std::uint64_t ends = masks.lf | (masks.cr & ~lf_after);
    if (ends != 0) {
      const int lines = Count(ends);
      if (pass.lines + lines >= wanted) break;
      pass.lines += lines;
      pass.line_end = i + static_cast<std::size_t>(64 - __builtin_clzll(ends));
    }
    carry = (masks.cr & lf_after) >> 63;
    i += 64;
  }
  // A CR LF across the last block passed and the next is searched again whole.
  pass.resume_at = i - carry;
  return pass;
}

BlockPass PassCrLfBlocksSse2(const char* text, std::size_t at, std::size_t end, long wanted) {
  return PassCrLfBlocksWith<MasksOf64, BitCount>(text, at, end, wanted);
}

[[gnu::target("avx2,popcnt"), gnu::flatten]] BlockPass PassCrLfBlocksAvx2(const char* text,
                                                                          std::size_t at,
                                                                          std::size_t end,
                                                                          long wanted) {
  return PassCrLfBlocksWith<MasksOf64Avx2, BitCountPopcnt>(text, at, end, wanted);
}

BlockPass PassLineBlocksSse2(const char* text, std::size_t at, std::size_t end, long wanted) {
  return PassLineBlocksWith<MasksOf64, BitCount>(text, at, end, wanted);
}

[[gnu::target("avx2,popcnt"), gnu::flatten]] BlockPass PassLineBlocksAvx2(const char* text,
                                                                          std::size_t at,
                                                                          std::size_t end,
                                                                          long wanted) {
  return PassLineBlocksWith<MasksOf64Avx2, BitCountPopcnt>(text, at, end, wanted);
}

}  // namespace

BlockPass PassCrLfBlocks(const char* text, std::size_t at, std::size_t end, long wanted) {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return avx2 ? PassCrLfBlocksAvx2(text, at, end, wanted)
              : PassCrLfBlocksSse2(text, at, end, wanted);
}

BlockPass PassLineBlocks(const char* text, std::size_t at, std::size_t end, long wanted) {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return avx2 ? PassLineBlocksAvx2(text, at, end, wanted)
              : PassLineBlocksSse2(text, at, end, wanted);
}
#else
BlockPass PassCrLfBlocks(const char*, std::size_t at, std::size_t, long) {
  BlockPass pass;
  pass.resume_at = at;
  return pass;
}

BlockPass PassLineBlocks(const char*, std::size_t at, std::size_t, long) {
  BlockPass pass;
  pass.resume_at = at;
  return pass;
}
#endif

}  // namespace weftline
