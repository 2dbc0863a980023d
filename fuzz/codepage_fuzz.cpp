// The code-page conversions against references written straight from the table of well-formed
// UTF-8 byte sequences and the definitions of UTF-16 and UTF-32, plus their round trips.
// Input: any bytes.
#include <array>
#include <string>

#include "common/codepage.h"
#include "fuzz/fuzz_check.h"

namespace {

// One row of the table of well-formed UTF-8 sequences: the range each byte may take.
struct Form {
  int length;
  std::array<unsigned char, 4> low;
  std::array<unsigned char, 4> high;
};

constexpr std::array<Form, 9> kForms = {{
    {1, {0x00}, {0x7F}},
    {2, {0xC2, 0x80}, {0xDF, 0xBF}},
    {3, {0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}},
    {3, {0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}},
    {3, {0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}},
    {3, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
}};
// How many leading bytes of `s` lie in the ranges of `form`.
std::size_t MatchingBytes(std::string_view s, const Form& form) {
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(form.length) && n < s.size()) {
    const auto b = static_cast<unsigned char>(s[n]);
    if (b < form.low[n] || b > form.high[n]) break;
    ++n;
  }
  return n;
}

std::size_t ReferenceDecode(std::string_view s, char32_t& cp) {
  auto take = [&](const Form& form) -> std::size_t {
    const auto length = static_cast<std::size_t>(form.length);
    if (MatchingBytes(s, form) != length) return 0;
    const auto lead = static_cast<unsigned char>(s[0]);
    cp = length == 1   ? lead
         : length == 2 ? lead & 0x1Fu
         : length == 3 ? lead & 0x0Fu
                       : lead & 0x07u;
    for (std::size_t i = 1; i < length; ++i)
      cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3Fu);
    return length;
  };
  for (const Form& form : kForms)
    if (const std::size_t n = take(form)) return n;
  return 0;
}

bool ReferenceValid(std::string_view s) {
  char32_t cp = 0;
  for (std::size_t n = 0; !s.empty(); s.remove_prefix(n))
    if ((n = ReferenceDecode(s, cp)) == 0) return false;
  return true;
}

// Each invalid part is the longest start of a well-formed sequence there (at least one byte).
std::string ReferenceReplace(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    char32_t cp = 0;
    std::size_t n = ReferenceDecode(s, cp);
    if (n > 0) {
      out.append(s.substr(0, n));
    } else {
      n = 1;
      for (const Form& form : kForms) n = std::max(n, MatchingBytes(s, form));
      out.append("\xEF\xBF\xBD");
    }
    s.remove_prefix(n);
  }
  return out;
}

std::string Utf8Of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

char32_t Unit(std::string_view bytes, std::size_t index, int width, bool big_endian) {
  char32_t value = 0;
  for (int j = 0; j < width; ++j) {
    const auto at = static_cast<std::size_t>(big_endian ? j : width - 1 - j);
    value = value << 8 |
            static_cast<unsigned char>(bytes[index * static_cast<std::size_t>(width) + at]);
  }
  return value;
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t u) { return u >= 0xD800 && u < 0xE000; }

// Pairs of surrogates join; a lone one and an odd last byte are each one replacement.
std::string ReferenceUtf16(std::string_view bytes, bool big_endian) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = Unit(bytes, k, 2, big_endian);
    const char32_t v = k + 1 < units ? Unit(bytes, k + 1, 2, big_endian) : 0;
    if (u >= 0xD800 && u < 0xDC00 && v >= 0xDC00 && v < 0xE000) {
      out += Utf8Of(0x10000 + (u - 0xD800) * 0x400 + (v - 0xDC00));
      ++k;
    } else {
      out += Utf8Of(IsSurrogate(u) ? kReplacement : u);
    }
  }
  if (bytes.size() % 2 == 1) out += Utf8Of(kReplacement);
  return out;
}

std::string ReferenceUtf32(std::string_view bytes, bool big_endian) {
  std::string out;
  const std::size_t units = bytes.size() / 4;
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t v = Unit(bytes, k, 4, big_endian);
    out += Utf8Of(v <= 0x10FFFF && !IsSurrogate(v) ? v : kReplacement);
  }
  if (bytes.size() % 4 != 0) out += Utf8Of(kReplacement);
  return out;
}

std::string ReferenceMarked(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("\xFF\xFE\0\0"sv)) return ReferenceUtf32(bytes.substr(4), false);
  if (bytes.starts_with("\0\0\xFE\xFF"sv)) return ReferenceUtf32(bytes.substr(4), true);
  if (bytes.starts_with("\xFF\xFE"sv)) return ReferenceUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF"sv)) return ReferenceUtf16(bytes.substr(2), true);
  return ReferenceUtf16(bytes, false);
}

void AppendUnit(std::string& out, char32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

// Well-formed sequences become their code, any other byte its Windows-1252 character; codes
// past U+FFFF take a surrogate pair.
std::string ReferenceUtf16Le(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    char32_t cp = 0;
    std::size_t n = ReferenceDecode(s, cp);
    if (n == 0) {
      cp = weftline::Windows1252ToCodePoint(static_cast<unsigned char>(s[0]));
      n = 1;
    }
    if (cp >= 0x10000) {
      AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      AppendUnit(out, cp);
    }
    s.remove_prefix(n);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace weftline;
  const std::string_view bytes = fuzz::AsText(data, size);

  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char32_t cp = 0, expected = 0;
    const std::size_t n = DecodeUtf8(bytes.substr(i), cp);
    FUZZ_CHECK(n == ReferenceDecode(bytes.substr(i), expected));
    FUZZ_CHECK(n == 0 || cp == expected);
  }
  const bool valid = IsValidUtf8(bytes);
  FUZZ_CHECK(valid == ReferenceValid(bytes));
  const std::string replaced = ReplaceInvalidUtf8(bytes);
  FUZZ_CHECK(replaced == ReferenceReplace(bytes));
  FUZZ_CHECK(IsValidUtf8(replaced));

  // Every code point but the surrogates, read four bytes at a time, survives encoding and
  // decoding.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const char32_t cp = Unit(bytes, i / 4, 4, false) % 0x110000;
    if (IsSurrogate(cp)) continue;
    std::string encoded;
    AppendUtf8(encoded, cp);
    FUZZ_CHECK(encoded == Utf8Of(cp));
    char32_t back = 0;
    FUZZ_CHECK(DecodeUtf8(encoded, back) == encoded.size() && back == cp);
  }

  for (const bool big_endian : {false, true}) {
    const std::string from16 = Utf16ToUtf8(bytes, big_endian);
    const std::string from32 = Utf32ToUtf8(bytes, big_endian);
    FUZZ_CHECK(from16 == ReferenceUtf16(bytes, big_endian));
    FUZZ_CHECK(from32 == ReferenceUtf32(bytes, big_endian));
    FUZZ_CHECK(IsValidUtf8(from16) && IsValidUtf8(from32));
  }
  FUZZ_CHECK(DecodeMarkedUnicode(bytes) == ReferenceMarked(bytes));

  for (unsigned b = 0; b < 256; ++b) {
    const char32_t cp = Windows1252ToCodePoint(static_cast<unsigned char>(b));
    FUZZ_CHECK(b < 0x80 || b > 0x9F ? cp == b : cp == b || cp >= 0x100);
  }
  std::string utf16 = "kept";
  AppendUtf16Le(utf16, bytes);
  FUZZ_CHECK(utf16 == "kept" + ReferenceUtf16Le(bytes));

  // Round trips: well-formed UTF-16 that went to UTF-8 comes back unit for unit, and anything
  // else comes back with a replacement for each unit that was not; valid UTF-8 comes back from
  // UTF-16 byte for byte.
  {
    const std::string decoded = Utf16ToUtf8(bytes, false);
    std::string again;
    AppendUtf16Le(again, decoded);
    FUZZ_CHECK(Utf16ToUtf8(again, false) == decoded);
    if (bytes.size() % 2 == 0 && decoded.find("\xEF\xBF\xBD") == std::string::npos)
      FUZZ_CHECK(again == bytes);
  }
  if (valid) {
    std::string wide;
    AppendUtf16Le(wide, bytes);
    FUZZ_CHECK(Utf16ToUtf8(wide, false) == bytes);
  }
  return 0;
}
