/*
 * Tests the encoding table: FindEncoding must match a typed name or alias whatever its case,
 * surrounding spaces, or use of hyphen, underscore, space or no separator, and every entry must be
 * unique and accepted by the system's iconv. The tests walk the table through KnownEncodings, so
 * each entry in it is checked.
 */
#include "common/encodings.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

namespace weftline {
namespace {

// The rejected cases show matching is on the whole name: a prefix such as "utf" or "latin", or a
// name with an extra digit, finds nothing.
TEST(FindEncodingTest, NamesAndAliasesFindTheirEntryWhateverTheirCaseAndPunctuation) {
  const struct {
    const char* typed;
    const char* name;  // null: no encoding
  } cases[] = {
      {"UTF-8", "UTF-8"},
      {"utf8", "UTF-8"},
      {"Utf_8", "UTF-8"},
      {" utf-8 ", "UTF-8"},
      {"utf-8-bom", "UTF-8-BOM"},
      {"UTF8 sig", "UTF-8-BOM"},
      {"utf16", "UTF-16LE"},
      {"UTF-16be", "UTF-16BE"},
      {"utf-32le", "UTF-32LE"},
      {"latin1", "ISO-8859-1"},
      {"Latin-1", "ISO-8859-1"},
      {"ISO_8859-1", "ISO-8859-1"},
      {"latin9", "ISO-8859-15"},
      {"cp1252", "WINDOWS-1252"},
      {"Windows-1252", "WINDOWS-1252"},
      {"CP1251", "WINDOWS-1251"},
      {"sjis", "SHIFT_JIS"},
      {"Shift-JIS", "SHIFT_JIS"},
      {"cp932", "SHIFT_JIS"},
      {"MS_Kanji", "SHIFT_JIS"},
      {"gbk", "GB18030"},
      {"GB2312", "GB18030"},
      {"big5", "BIG5"},
      {"uhc", "EUC-KR"},
      {"tis-620", "WINDOWS-874"},
      {"koi8", "KOI8-R"},
      {"koi8-u", "KOI8-U"},
      {"866", "IBM866"},
      {"iso-2022-jp", "ISO-2022-JP"},
      {"", nullptr},
      {"-", nullptr},
      {"utf", nullptr},
      {"latin", nullptr},
      {"cp12520", nullptr},
      {"ebcdic", nullptr},
      {"auto", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const Encoding* found = FindEncoding(c.typed);
    if (c.name == nullptr) {
      // The streamed found->name is evaluated only when the expectation fails, that is when found
      // is not null.
      EXPECT_EQ(found, nullptr) << found->name;
    } else {
      // ASSERT rather than EXPECT, so found is never dereferenced when null.
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->name, c.name);
    }
  }
}

// Names and aliases go into one set, so the test also fails when an alias repeats another entry's
// name or alias; FindEncoding must return the very entry, compared by address.
TEST(FindEncodingTest, EveryNameAndAliasLeadsToItsOwnEntryAlone) {
  std::set<std::string> seen;
  for (const Encoding& encoding : KnownEncodings()) {
    EXPECT_EQ(FindEncoding(encoding.name), &encoding) << encoding.name;
    EXPECT_TRUE(seen.insert(std::string(encoding.name)).second) << encoding.name;
    for (const std::string_view alias : encoding.aliases) {
      EXPECT_EQ(FindEncoding(alias), &encoding) << alias;
      EXPECT_TRUE(seen.insert(std::string(alias)).second) << alias;
    }
  }
  ASSERT_NE(FindEncoding(kDefaultFallbackEncoding), nullptr);
  EXPECT_EQ(FindEncoding(kDefaultFallbackEncoding)->name, kDefaultFallbackEncoding);
}

// The names the list converts through are names the system's converter knows.
TEST(FindEncodingTest, EveryEncodingIsOneTheSystemsConverterReadsAndWrites) {
  // Opening a converter for the pair is enough to show iconv knows both names; no bytes are
  // converted.
  const auto converts = [](std::string_view to, std::string_view from) {
    const iconv_t converter = ::iconv_open(std::string(to).c_str(), std::string(from).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    ::iconv_close(converter);
    return true;
  };
  for (const Encoding& encoding : KnownEncodings()) {
    SCOPED_TRACE(std::string(encoding.name));
    // Every entry must decode to UTF-8, but only writable ones must encode from it; UTF-32LE is
    // read but not written, UTF-16LE both.
    EXPECT_TRUE(converts("UTF-8", encoding.decode_as));
    if (encoding.writable()) {
      EXPECT_TRUE(converts(encoding.encode_as, "UTF-8"));
    }
    EXPECT_FALSE(encoding.label().empty());
  }
  EXPECT_FALSE(FindEncoding("UTF-32LE")->writable());
  EXPECT_TRUE(FindEncoding("UTF-16LE")->writable());
}

}  // namespace
}  // namespace weftline
