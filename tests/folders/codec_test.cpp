#include "folders/codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/codepage.h"
#include "common/failure.h"
#include "folders/sample_files.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::TestPump;

constexpr char kKey[] = "quorvane";

// The code points of UTF-8 text.
std::u32string Codes(std::string_view utf8) {
  std::u32string out;
  while (!utf8.empty()) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(utf8, cp);
    EXPECT_GT(n, 0u);
    if (n == 0) break;
    out.push_back(cp);
    utf8.remove_prefix(n);
  }
  return out;
}

TEST(FoldersCodec, ASampleListStoredWithTheKnownKeyReadsBack) {
  // Settings files already written hold the sample list scrambled with the key above. Scrambled
  // here by hand (each code plus its key letter's, less 255 past 255, written as UTF-8), such a
  // value gives its paths back through the program's own reading of the stored list.
  testing::TempDir dir;
  const std::vector<std::string> paths = {dir.Write("a.txt", "a"), dir.Write("b.txt", "b")};
  const std::string plain = paths[0] + "|" + paths[1];
  std::string stored;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    unsigned code = static_cast<unsigned char>(plain[i]) +
                    static_cast<unsigned char>(kKey[i % (sizeof kKey - 1)]);
    if (code > 255) code -= 255;
    if (code < 0x80) {
      stored += static_cast<char>(code);
    } else {
      stored += static_cast<char>(0xC0 | (code >> 6));
      stored += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  testing::TestRows rows;
  TestPump pump;
  AppendSampleFiles(stored, rows, pump);
  EXPECT_EQ(rows.rows, paths);
}

TEST(FoldersCodec, EmptyTextStaysEmpty) {
  TestPump pump;
  EXPECT_EQ(ScrambleText("", kKey, pump), "");
  EXPECT_EQ(UnscrambleText("", kKey, pump), "");
  EXPECT_EQ(pump.calls, 0);
}

TEST(FoldersCodec, ShiftsEachCodeByTheKeyAndWrapsBy255) {
  const struct {
    std::string plain;
    std::u32string scrambled;
  } cases[] = {
      // 'a' + 'q' = 97 + 113.
      {"a", {210}},
      // 200 + 113 = 313, less 255 (not 256).
      {"\xC8", {58}},
      // The ninth code uses the first key letter again: 'q' (113) = 1 + 112.
      {std::string(9, '\x01'), {114, 118, 112, 115, 119, 98, 111, 102, 114}},
      // 255 + 'u' (117) = 372 - 255.
      {"a\xFF", {210, 117}},
  };
  for (const auto& c : cases) {
    TestPump pump;
    const std::string scrambled = ScrambleText(c.plain, kKey, pump);
    EXPECT_EQ(Codes(scrambled), c.scrambled);
    EXPECT_EQ(UnscrambleText(scrambled, kKey, pump), c.plain);
  }
}

TEST(FoldersCodec, EveryCodeFrom1To255ComesBack) {
  std::string plain;
  for (int c = 1; c <= 255; ++c) plain.push_back(static_cast<char>(c));
  TestPump pump;
  const std::string scrambled = ScrambleText(plain, kKey, pump);
  const std::u32string codes = Codes(scrambled);
  ASSERT_EQ(codes.size(), plain.size());
  for (const char32_t c : codes) {
    EXPECT_GE(c, 1u);
    EXPECT_LE(c, 255u);
  }
  EXPECT_EQ(UnscrambleText(scrambled, kKey, pump), plain);
}

TEST(FoldersCodec, CodeZeroComesBackAs255) {
  TestPump pump;
  EXPECT_EQ(UnscrambleText(ScrambleText(std::string(1, '\0'), kKey, pump), kKey, pump), "\xFF");
}

TEST(FoldersCodec, NonAsciiTextWorksOnItsBytes) {
  TestPump pump;
  const std::string plain = "/home/zo\xC3\xAB/Samples/caf\xC3\xA9.txt";
  const std::string scrambled = ScrambleText(plain, kKey, pump);
  EXPECT_EQ(Codes(scrambled).size(), plain.size());
  EXPECT_EQ(UnscrambleText(scrambled, kKey, pump), plain);
}

TEST(FoldersCodec, CharactersBeyond255ReadAsQuestionMarks) {
  TestPump pump;
  // U+0100 and a stray byte: neither fits a single-byte code, both enter as 63.
  EXPECT_EQ(UnscrambleText("\xC4\x80\xFF", kKey, pump), UnscrambleText("??", kKey, pump));
}

TEST(FoldersCodec, YieldsOncePerCharacter) {
  TestPump pump;
  const std::string scrambled = ScrambleText("abcdefghij", kKey, pump);
  EXPECT_EQ(pump.calls, 10);
  UnscrambleText(scrambled, kKey, pump);
  EXPECT_EQ(pump.calls, 20);
}

TEST(FoldersCodec, LengthLimitIs32767) {
  TestPump pump;
  EXPECT_NO_THROW(ScrambleText(std::string(32767, 'a'), kKey, pump));
  const std::string too_long(32768, 'a');
  for (const auto& code : {ScrambleText, UnscrambleText}) {
    try {
      code(too_long, kKey, pump);
      FAIL() << "no failure";
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), "Overflow");
    }
  }
  // The limit counts characters: 32767 two-byte characters are still taken.
  std::string wide;
  for (int i = 0; i < 32767; ++i) wide += "\xC3\xA9";
  EXPECT_NO_THROW(UnscrambleText(wide, kKey, pump));
}

}  // namespace
}  // namespace weftline
