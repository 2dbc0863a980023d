#include "engine/text_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/codepage.h"

namespace weftline {
namespace {

const Encoding& Named(std::string_view name) {
  const Encoding* encoding = FindEncoding(name);
  EXPECT_NE(encoding, nullptr) << name;
  return *encoding;
}

// `bytes` decoded from `encoding` in one piece; `invalid` receives the bytes that could not be.
std::string DecodeWhole(std::string_view bytes, std::string_view encoding,
                        std::uint64_t* invalid = nullptr) {
  TextDecoder decoder(Named(encoding));
  std::string text;
  decoder.Decode(bytes, text, true);
  if (invalid) *invalid = decoder.invalid_bytes();
  return text;
}

// `bytes` decoded from `encoding` in pieces of `size` bytes.
std::string DecodeInPieces(std::string_view bytes, std::string_view encoding, std::size_t size,
                           std::uint64_t* invalid = nullptr) {
  TextDecoder decoder(Named(encoding));
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += size) {
    decoder.Decode(bytes.substr(at, size), text, false);
  }
  decoder.Decode({}, text, true);
  if (invalid) *invalid = decoder.invalid_bytes();
  return text;
}

// `utf8` encoded into `encoding` and finished; `unwritable` receives the characters written "?".
std::string EncodeWhole(std::string_view utf8, std::string_view encoding,
                        std::uint64_t* unwritable = nullptr) {
  TextEncoder encoder(Named(encoding));
  std::string bytes;
  encoder.Encode(utf8, bytes);
  encoder.Finish(bytes);
  if (unwritable) *unwritable = encoder.unwritable_characters();
  return bytes;
}

TEST(TextDecoder, DecodesBytesOfEachKind) {
  struct Row {
    std::string_view encoding;
    std::string_view bytes;
    std::string_view text;
  };
  const Row rows[] = {
      {"WINDOWS-1252", "caf\xe9 \x80", "café €"},
      {"WINDOWS-1251", "\xcf\xf0\xe8\xe2\xe5\xf2", "Привет"},
      {"SHIFT_JIS", "\x87\x40", "①"},
      {"EUC-KR", "\xb0\xa1", "가"},
      {"BIG5", "\xa4\xa4", "中"},
      {"GB18030", "\xd6\xd0", "中"},
      {"ISO-2022-JP", "\x1b$B$\"\x1b(B!", "あ!"},
      {"UTF-16LE", std::string_view("A\0\x3d\xd8\x00\xde", 6), "A😀"},
      {"UTF-8", "\xe2\x82\xac", "€"},
  };
  for (const Row& row : rows) {
    std::uint64_t invalid = 99;
    EXPECT_EQ(DecodeWhole(row.bytes, row.encoding, &invalid), row.text) << row.encoding;
    EXPECT_EQ(invalid, 0u) << row.encoding;
  }
}

TEST(TextDecoder, ReplacesAndCountsEachInvalidByte) {
  struct Row {
    std::string_view encoding;
    std::string_view bytes;
    std::string_view text;
    std::uint64_t invalid;
  };
  const Row rows[] = {
      {"UTF-8",
       "a\xff\xfe"
       "b",
       "a\uFFFD\uFFFDb", 2},
      {"UTF-8",
       "a\xe2\x82"
       "b",
       "a\uFFFD\uFFFDb", 2},
      {"UTF-8", "a\xe2\x82", "a\uFFFD\uFFFD", 2},
      {"WINDOWS-1252",
       "a\x81"
       "b",
       "a\uFFFDb", 1},
      {"SHIFT_JIS", "a\x82", "a\uFFFD", 1},
  };
  for (const Row& row : rows) {
    std::uint64_t invalid = 0;
    EXPECT_EQ(DecodeWhole(row.bytes, row.encoding, &invalid), row.text) << row.encoding;
    EXPECT_EQ(invalid, row.invalid) << row.encoding;
    for (std::size_t size = 1; size <= row.bytes.size(); ++size) {
      EXPECT_EQ(DecodeInPieces(row.bytes, row.encoding, size, &invalid), row.text);
      EXPECT_EQ(invalid, row.invalid) << row.encoding << " in pieces of " << size;
    }
  }
}

TEST(TextEncoder, WritesQuestionMarksForWhatTheEncodingCannotHold) {
  struct Row {
    std::string_view encoding;
    std::string_view text;
    std::string_view bytes;
    std::uint64_t unwritable;
  };
  const Row rows[] = {
      {"WINDOWS-1252", "café Привет", "caf\xe9 ??????", 6},
      {"WINDOWS-1252",
       "a\xff"
       "b",
       "a?b", 1},
      {"SHIFT_JIS", "①", "\x87\x40", 0},
      {"UTF-16LE", "a\xffz", std::string_view("a\0?\0z\0", 6), 1},
      {"UTF-8", "a\xff\xe2\x82", "a??", 2},
      {"ISO-2022-JP", "あé", "\x1b$B$\"\x1b(B?", 1},
  };
  for (const Row& row : rows) {
    std::uint64_t unwritable = 0;
    EXPECT_EQ(EncodeWhole(row.text, row.encoding, &unwritable), row.bytes) << row.encoding;
    EXPECT_EQ(unwritable, row.unwritable) << row.encoding;
  }
}

TEST(DetectEncoding, TakesValidUtf8AndFallsBackWhenUnsure) {
  const Encoding& fallback = Named("WINDOWS-1252");
  Detection found = DetectEncoding("", true, fallback);
  EXPECT_EQ(found.encoding->name, "UTF-8");
  EXPECT_EQ(found.decision, EncodingDecision::kValidUtf8);
  found = DetectEncoding("caf\xc3\xa9 \xe2\x82", false, fallback);
  EXPECT_EQ(found.encoding->name, "UTF-8");
  found = DetectEncoding("caf\xc3\xa9 \xe2\x82", true, fallback);
  EXPECT_NE(found.encoding->name, "UTF-8");
}

}  // namespace
}  // namespace weftline
