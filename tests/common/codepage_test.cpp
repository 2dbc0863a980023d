#include "common/codepage.h"

#include <gtest/gtest.h>

namespace weftline {
namespace {

using namespace std::string_literals;

TEST(ReplaceInvalidUtf8, ReplacesEachInvalidPartOnce) {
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

TEST(Utf16ToUtf8, KeepsEveryUnitIncludingLoneSurrogatesAndAnOddByte) {
  // "A", U+1F600 as a pair, a lone high surrogate, then an odd byte.
  const std::string le = "A\0\x3D\xD8\x00\xDE\x01\xD8\x7A"s;
  EXPECT_EQ(Utf16ToUtf8(le, false), "A\xF0\x9F\x98\x80\xED\xA0\x81z");
  EXPECT_EQ(Utf16ToUtf8("\0A\0\xE9"s, true), "A\xC3\xA9");
}

TEST(Utf32ToUtf8, DecodesBothOrders) {
  EXPECT_EQ(Utf32ToUtf8("A\0\0\0\x00\xF6\x01\x00"s, false), "A\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf32ToUtf8("\0\0\0A"s, true), "A");
  EXPECT_EQ(Utf32ToUtf8("\xFF\xFF\xFF\x7F"s, false), "\xEF\xBF\xBD");
}

TEST(AppendUtf16Le, ConvertsUtf8AndMapsStrayBytesAsWindows1252) {
  std::string out;
  AppendUtf16Le(out, "A\xC3\xA9\x80\x81\xF0\x9F\x98\x80");
  EXPECT_EQ(out, "A\0\xE9\0\xAC\x20\x81\0\x3D\xD8\x00\xDE"s);
}

TEST(AppendUtf16Le, RestoresLoneSurrogatesReadFromUtf16) {
  const std::string units = "\x01\xD8"s;
  std::string out;
  AppendUtf16Le(out, Utf16ToUtf8(units, false));
  EXPECT_EQ(out, units);
}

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
