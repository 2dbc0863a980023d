/*
 * Tests the text-conversion helpers: repairing invalid UTF-8, decoding UTF-16 and UTF-32 in either
 * byte order into UTF-8, writing UTF-8 out as little-endian UTF-16, and choosing a decoder from a
 * leading byte-order mark. Each test runs a table of input bytes against exact expected bytes, so
 * the cases fix how many replacement characters each kind of bad input yields and where they go.
 */
#include "common/codepage.h"

#include <gtest/gtest.h>

namespace weftline {
namespace {

using namespace std::string_literals;

// The cases keep three rules apart: a cut-off sequence becomes a single replacement, while an
// overlong form or an encoded surrogate gives one replacement per byte.
TEST(ReplaceInvalidUtf8, ReplacesEachInvalidPartOnce) {
  // std::string rather than C strings, so a case can hold a NUL byte; the last case keeps it
  // through the s suffix and expects it to pass unchanged.
  struct Case {
    std::string input, expected;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one mark
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"x\0y"s, "x\0y"s},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceInvalidUtf8(c.input), c.expected);
}

// The replacement character, as UTF-8.
constexpr char kFffd[] = "\xEF\xBF\xBD";

// The expected texts follow one rule: each code unit that cannot form a character, and each
// trailing fragment shorter than a unit, becomes exactly one replacement character, as the
// odd-byte-after-a-surrogate case shows with two.
TEST(DecodeUnicode, GivesValidUtf8WithAReplacementForEachUnitThatIsNoCharacter) {
  const struct Case {
    const char* name;
    int unit;  // 2 for UTF-16, 4 for UTF-32
    bool big_endian;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"UTF-16 pair and plain units", 2, false, "A\0\x3D\xD8\x00\xDE\xE9\0"s,
       "A\xF0\x9F\x98\x80\xC3\xA9"},
      {"UTF-16 big-endian", 2, true, "\0A\0\xE9"s, "A\xC3\xA9"},
      {"UTF-16 high surrogate before a plain unit", 2, false, "\x01\xD8z\0"s, kFffd + "z"s},
      {"UTF-16 low surrogate alone", 2, false,
       "a\0\x00\xDC"
       "b\0"s,
       "a"s + kFffd + "b"},
      {"UTF-16 two high surrogates, then their pair", 2, false, "\x01\xD8\x3D\xD8\x00\xDE"s,
       kFffd + "\xF0\x9F\x98\x80"s},
      {"UTF-16 high surrogate last", 2, true, "\0a\xD8\x01"s, "a"s + kFffd},
      {"UTF-16 odd last byte", 2, false, "a\0z"s, "a"s + kFffd},
      {"UTF-16 high surrogate and an odd last byte", 2, false, "\x01\xD8z"s,
       kFffd + std::string(kFffd)},
      {"UTF-16 one byte only", 2, false, "z", kFffd},
      {"UTF-32 both orders", 4, false, "A\0\0\0\x00\xF6\x01\x00"s, "A\xF0\x9F\x98\x80"},
      {"UTF-32 big-endian", 4, true, "\0\0\0A"s, "A"},
      {"UTF-32 beyond U+10FFFF", 4, false, "\xFF\xFF\xFF\x7F"s, kFffd},
      {"UTF-32 high surrogate value", 4, false, "\x00\xD8\0\0"s, kFffd},
      {"UTF-32 low surrogate value, big-endian", 4, true,
       "\0\0\xDF\xFF"
       "\0\0\0b"s,
       kFffd + "b"s},
      {"UTF-32 one byte cut off", 4, false, "a\0\0\0b\0\0"s, "a"s + kFffd},
      {"UTF-32 three bytes cut off", 4, true, "\0\0\0a\0"s, "a"s + kFffd},
  };
  for (const Case& c : cases) {
    const std::string text =
        c.unit == 2 ? Utf16ToUtf8(c.bytes, c.big_endian) : Utf32ToUtf8(c.bytes, c.big_endian);
    EXPECT_EQ(text, c.expected) << c.name;
    // Checking IsValidUtf8 as well makes each case also assert that the output is well-formed,
    // whatever the expected string says.
    EXPECT_TRUE(IsValidUtf8(text)) << c.name;
  }
}

// Valid sequences become their UTF-16 units, the four-byte one a surrogate pair; of the two stray
// bytes, the expected bytes show one turned into a different unit and the other kept at its own
// value.
TEST(AppendUtf16Le, ConvertsUtf8AndMapsStrayBytesAsWindows1252) {
  std::string out;
  AppendUtf16Le(out, "A\xC3\xA9\x80\x81\xF0\x9F\x98\x80");
  EXPECT_EQ(out, "A\0\xE9\0\xAC\x20\x81\0\x3D\xD8\x00\xDE"s);
}

// Each of the three bytes becomes a unit holding that byte's value, so the output is three
// characters in place of one but stays well-formed.
TEST(AppendUtf16Le, WritesAnEncodedSurrogateAsTheCharactersOfItsBytes) {
  // A lone surrogate unit would make the output ill-formed UTF-16.
  std::string out;
  AppendUtf16Le(out, "\xED\xA0\x81");
  EXPECT_EQ(out, "\xED\0\xA0\0\x81\0"s);
}

// The mark sets unit size and byte order and is dropped from the text. The four-byte little-endian
// mark begins with the two-byte one, so the third case checks that the longer mark wins; reading
// it as UTF-16 would add NUL characters around the "a".
TEST(DecodeMarkedUnicode, ChoosesTheDecoderByMark) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"\xFF\xFE"
       "a\0"s,
       "a"},
      {"\xFE\xFF\0a"s, "a"},
      {"\xFF\xFE\0\0a\0\0\0"s, "a"},
      {"\0\0\xFE\xFF\0\0\0a"s, "a"},
      {"b\0"s, "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeMarkedUnicode(c.bytes), c.text);
}

}  // namespace
}  // namespace weftline
