/*
 * Converts text between UTF-8, UTF-16, UTF-32 and Windows-1252 byte forms. DecodeUtf8 is the core:
 * IsValidUtf8 and ReplaceInvalidUtf8 walk a string with it, and AppendUtf16Le falls back to
 * Windows1252ToCodePoint for each byte where it fails. The UTF-16 and UTF-32 readers turn each
 * unit into UTF-8 through AppendUtf8, putting U+FFFD in place of surrogates, values past U+10FFFF
 * and leftover bytes. DecodeMarkedUnicode chooses among those readers by the mark the bytes begin
 * with, and no state is kept between calls.
 */
#include "common/codepage.h"

#include <algorithm>
#include <array>

namespace weftline {
namespace {

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

inline bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// What a decoded unit that stands for no character becomes.
constexpr char32_t kReplacement = 0xFFFD;

// How many leading bytes of `s` form the start of a valid sequence that ends too early.
std::size_t TruncatedSequenceLength(std::string_view s) {
  // `s` must not be empty, since s[0] is read unchecked; ReplaceInvalidUtf8 calls this only while
  // bytes remain.
  const auto b0 = static_cast<unsigned char>(s[0]);
  // The length follows from the lead byte: E2 gives 3. Bytes 80 to C1 give 0, and leads above F4
  // are turned away on the next line.
  const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (len == 0 || b0 > 0xF4) return 0;
  // The second byte is narrowed for leads that would give overlongs, surrogates or values past
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  // Counts the lead and the bytes after it that could still belong to it. For "E2 82 41", n stops
  // at 2 on the 41, so both bytes become one replacement and the 41 is then decoded on its own.
  std::size_t n = 1;
  while (n < len && n < s.size()) {
    const auto b = static_cast<unsigned char>(s[n]);
    if (n == 1 ? (b < lo || b > hi) : !IsContinuation(b)) break;
    ++n;
  }
  return n;
}

void AppendUtf16Unit(std::string& out, char32_t unit) {
  // The low byte goes first, so the units are little-endian.
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

}  // namespace

std::size_t DecodeUtf8(std::string_view s, char32_t& cp) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t value;
  char32_t min;
  // C0 and C1 are left out as leads because they could only give overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of `s` fails here instead of being read past its end.
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!IsContinuation(b)) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // `min` rejects overlong forms. E0 80 80 gives 0, which is below 0x800, and F4 90 80 80 gives a
  // value past 0x10FFFF.
  if (value < min || value > 0x10FFFF) return 0;
  if (IsSurrogate(value)) return 0;
  cp = value;
  return len;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t n = DecodeUtf8(s.substr(i), cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string ReplaceInvalidUtf8(std::string_view s) {
  // Valid input is copied whole, without the walk below.
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 16);
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp;
    const std::size_t n = DecodeUtf8(s.substr(i), cp);
    if (n > 0) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    // One replacement for the longest start of a sequence that could still have been valid.
    const std::size_t bad = std::max<std::size_t>(1, TruncatedSequenceLength(s.substr(i)));
    out.append("\xEF\xBF\xBD");
    i += bad;
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return big_endian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    // A high surrogate followed by a low one makes one code point. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char32_t v = unit(k + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++k;
        continue;
      }
    }
    // An unpaired surrogate, including a high one in the last unit, becomes U+FFFD.
    AppendUtf8(out, IsSurrogate(u) ? kReplacement : u);
  }
  // An odd byte left at the end adds one more replacement.
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

std::string Utf32ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const std::size_t units = bytes.size() / 4;
  for (std::size_t k = 0; k < units; ++k) {
    char32_t v = 0;
    for (int j = 0; j < 4; ++j) {
      // The value is built from its most significant byte first, which is byte 3 of each unit when
      // little-endian.
      const auto b = static_cast<unsigned char>(bytes[4 * k + (big_endian ? j : 3 - j)]);
      v = (v << 8) | b;
    }
    AppendUtf8(out, v > 0x10FFFF || IsSurrogate(v) ? kReplacement : v);
  }
  if (bytes.size() % 4 != 0) AppendUtf8(out, kReplacement);
  return out;
}

std::string DecodeMarkedUnicode(std::string_view bytes) {
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  // The four-byte marks are tested before the two-byte ones because the first begins with the
  // bytes FF FE.
  if (starts("\xFF\xFE\x00\x00"sv)) return Utf32ToUtf8(bytes.substr(4), false);
  if (starts("\x00\x00\xFE\xFF"sv)) return Utf32ToUtf8(bytes.substr(4), true);
  if (starts("\xFF\xFE"sv)) return Utf16ToUtf8(bytes.substr(2), false);
  if (starts("\xFE\xFF"sv)) return Utf16ToUtf8(bytes.substr(2), true);
  return Utf16ToUtf8(bytes, false);
}

char32_t Windows1252ToCodePoint(unsigned char b) {
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only 0x80 to 0x9F are looked up; every other byte becomes the code point of the same value.
  if (b >= 0x80 && b <= 0x9F) return kHigh[b - 0x80];
  return b;
}

void AppendUtf16Le(std::string& out, std::string_view utf8) {
  out.reserve(out.size() + utf8.size() * 2);
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      out.push_back('\0');
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t n = DecodeUtf8(utf8.substr(i), cp);
    // A byte that starts no valid sequence is read alone as Windows-1252, so a lone 0xE9 becomes
    // U+00E9.
    if (n == 0) {
      cp = Windows1252ToCodePoint(b);
      i += 1;
    } else {
      i += n;
    }
    // Code points past U+FFFF are split into a surrogate pair, so 0x1F600 becomes D83D followed by
    // DE00.
    if (cp >= 0x10000) {
      AppendUtf16Unit(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendUtf16Unit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      AppendUtf16Unit(out, cp);
    }
  }
}

}  // namespace weftline
