/*
 * Tests the engine's text decoder, text encoder and encoding detector against fixture texts in
 * many languages, with the system iconv supplying the expected bytes. Helpers read fixtures and
 * drive a TextDecoder or TextEncoder either in one call or in pieces. For decoding, piecewise runs
 * pass false as the last argument of Decode and then make an empty final call with true. For
 * encoding, Encode is always followed by Finish. Detection tests check the returned decision and
 * that the chosen encoding reads the bytes back into the original text.
 */
#include "engine/text_conversion.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"

namespace weftline {
namespace {

// The text of the fixture `name` (tests/engine/data/encodings/NAME.txt).
std::string Fixture(std::string_view name) {
  // The directory comes from the WEFTLINE_ENCODING_FIXTURES macro; the file name is the fixture
  // name plus ".txt".
  const std::filesystem::path path =
      std::filesystem::path(WEFTLINE_ENCODING_FIXTURES) / (std::string(name) + ".txt");
  // Binary mode keeps the bytes exactly as stored, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  // EXPECT rather than ASSERT: a missing fixture records a failure and the function still returns,
  // giving an empty string.
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of every fixture.
std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WEFTLINE_ENCODING_FIXTURES)) {
    // The stem drops ".txt", so each name can be passed straight back to Fixture.
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  }
  // Sorting gives a fixed order, whatever order the directory lists entries in.
  std::sort(names.begin(), names.end());
  return names;
}

// The start of UTF-8 `text`, at most `size` bytes long, ending with a whole character.
std::string Start(const std::string& text, std::size_t size) {
  // A size at or past the end returns the whole text unchanged.
  if (size >= text.size()) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// `utf8` converted by the system's iconv to `to`, strictly; nullopt when iconv cannot, so the
// expected bytes never come from the code under test.
std::optional<std::string> SystemIconv(std::string_view utf8, std::string_view to,
                                       std::string_view from = "UTF-8") {
  // iconv_open takes the target encoding first and the source second.
  const iconv_t cd = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  // iconv reports an unsupported pair of encodings as (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Leaves room for encodings that take up to four output bytes per input byte, plus a small
  // margin. A buffer that runs out makes iconv fail, which also yields nullopt.
  std::string out(utf8.size() * 4 + 16, '\0');
  // iconv's interface takes a non-const char**, but it only reads the input.
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to_ptr = out.data();
  std::size_t to_left = out.size();
  // No //TRANSLIT or //IGNORE suffix is used, so a character the target cannot hold makes iconv
  // return -1 instead of being replaced.
  std::size_t result = iconv(cd, &in, &in_left, &to_ptr, &to_left);
  if (result != static_cast<std::size_t>(-1)) {
    // A call with null input writes whatever returns a stateful encoding to its initial shift
    // state.
    result = iconv(cd, nullptr, nullptr, &to_ptr, &to_left);
  }
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  // Trims the unused tail of the buffer.
  out.resize(out.size() - to_left);
  return out;
}

// Looks up an encoding entry by name and records a test failure when the name is unknown.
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
  // true marks the end of input, so any partial sequence still held is resolved inside this call.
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
    // false tells the decoder more input may follow, so a character split across pieces is held
    // back instead of replaced.
    decoder.Decode(bytes.substr(at, size), text, false);
  }
  // The empty final call flushes whatever the decoder is still holding at the end.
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
  // Finish adds any closing bytes. The ISO-2022-JP rows show it writing the escape back to ASCII
  // at the end.
  encoder.Finish(bytes);
  if (unwritable) *unwritable = encoder.unwritable_characters();
  return bytes;
}

// One sample per kind of encoding: single-byte, double-byte, stateful with escapes, a UTF-16
// surrogate pair, and multi-byte UTF-8.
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
    // Starts at 99 so the check proves DecodeWhole actually wrote the count.
    std::uint64_t invalid = 99;
    EXPECT_EQ(DecodeWhole(row.bytes, row.encoding, &invalid), row.text) << row.encoding;
    EXPECT_EQ(invalid, 0u) << row.encoding;
  }
}

// Each replacement character stands for invalid bytes, and the count is in bytes. A cut UTF-8
// sequence such as "\xe2\x82" gives two replacements and counts 2. In the GB18030 row only the
// first byte is rejected, and the next byte is read again as "0".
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
      {"EUC-KR", "a\xb0", "a\uFFFD", 1},
      {"GB18030", "a\x81\x30",
       "a\uFFFD"
       "0",
       1},
      {"ISO-2022-JP",
       "a\x80"
       "b",
       "a\uFFFDb", 1},
      // The letter a decoder holds back for an accent keeps its place before the wrong byte.
      {"WINDOWS-1255", "\xe0\xff\xe1", "א\uFFFDב", 1},
      {"WINDOWS-1258", "a\xec\x81", "á\uFFFD", 1},
      // A wrong unit of UTF-16 or UTF-32 is skipped whole, so the units after it stay aligned.
      {"UTF-16LE",
       std::string_view("\x00\xd8"
                        "A\0",
                        4),
       "\uFFFDA", 2},
      {"UTF-16LE", std::string_view("A\0B", 3), "A\uFFFD", 1},
      {"UTF-32BE", std::string_view("\0\x11\0\0\0\0\0A", 8), "\uFFFDA", 4},
  };
  for (const Row& row : rows) {
    std::uint64_t invalid = 0;
    EXPECT_EQ(DecodeWhole(row.bytes, row.encoding, &invalid), row.text) << row.encoding;
    EXPECT_EQ(invalid, row.invalid) << row.encoding;
    // Every piece size up to the full length must give the same text and the same count, so where
    // the input is split never changes the result.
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
      {"ISO-2022-JP", "あ", "\x1b$B$\"\x1b(B", 0},
      // The text's own ESC would read back as a shift.
      {"ISO-2022-JP", "\x1b$Bあ\xe3\x81\x1b", "?$B\x1b$B$\"\x1b(B???", 4},
      {"SHIFT_JIS", "～", "\x81\x60", 0},
      {"EUC-KR", "똠", "\x8c\x63", 0},
      {"EUC-KR", "😀", "?", 1},
      {"WINDOWS-1252", "a😀", "a?", 1},
      {"WINDOWS-1252", "a\xe3\x81", "a?", 1},
      {"UTF-16BE", "Ж😀", std::string_view("\x04\x16\xd8\x3d\xde\x00", 6), 0},
  };
  for (const Row& row : rows) {
    // The count is per character, not per byte: six Cyrillic letters give six question marks.
    std::uint64_t unwritable = 0;
    EXPECT_EQ(EncodeWhole(row.text, row.encoding, &unwritable), row.bytes) << row.encoding;
    EXPECT_EQ(unwritable, row.unwritable) << row.encoding;
  }
}

// `text` in Shift_JIS with its last character cut after its first byte.
std::string CutShiftJis(const std::string& text) {
  // Appends a two-byte character and then drops its last byte, leaving a dangling lead byte.
  // value() throws, failing the test, if iconv lacks CP932.
  std::string bytes = SystemIconv(text, "CP932").value() + "\x82\xa0";
  bytes.pop_back();
  return bytes;
}

// The second argument says whether the sample is the whole file. A multi-byte character cut at the
// very end is forgiven only when more of the file follows. When the cut is at the end of the file,
// detection falls back.
TEST(DetectEncoding, DecidesByTheWholeSample) {
  struct Row {
    std::string_view what;
    std::string bytes;
    bool whole;
    std::string_view encoding;
    EncodingDecision decision;
  };
  // German text in Windows-1252; the last row adds one byte to it.
  const std::string german_1252 = SystemIconv(Fixture("de"), "WINDOWS-1252").value();
  const Row rows[] = {
      {"an empty file", "", true, "UTF-8", EncodingDecision::kValidUtf8},
      {"ASCII", "plain text\r\n", true, "UTF-8", EncodingDecision::kValidUtf8},
      {"UTF-8 cut by the sample's end", Fixture("ru") + "\xd0", false, "UTF-8",
       EncodingDecision::kValidUtf8},
      {"UTF-8 cut by the file's end", Fixture("ru") + "\xd0", true, "WINDOWS-1252",
       EncodingDecision::kFallback},
      {"Shift_JIS cut by the sample's end", CutShiftJis(Fixture("ja")), false, "SHIFT_JIS",
       EncodingDecision::kDetected},
      {"Shift_JIS cut by the file's end", CutShiftJis(Fixture("ja")), true, "WINDOWS-1252",
       EncodingDecision::kFallback},
      {"Windows-1252 with a byte it leaves undefined", german_1252 + "\x81", true, "WINDOWS-1252",
       EncodingDecision::kFallback},
  };
  const Encoding& fallback = Named("WINDOWS-1252");
  for (const Row& row : rows) {
    // The fallback entry is what a kFallback decision must name, as the rows expect.
    const Detection found = DetectEncoding(row.bytes, row.whole, fallback);
    ASSERT_NE(found.encoding, nullptr) << row.what;
    EXPECT_EQ(found.encoding->name, row.encoding) << row.what;
    EXPECT_EQ(found.decision, row.decision) << row.what;
  }
}

// For each known encoding, every fixture that iconv can convert to its decode_as name must decode
// back to the same text. Writable encodings must also encode to exactly what iconv gives for their
// encode_as name, with nothing unwritable.
TEST(TextConversion, RoundTripsEveryFixtureInEveryEncodingThatHoldsIt) {
  const std::vector<std::string> names = FixtureNames();
  ASSERT_FALSE(names.empty());
  for (const Encoding& encoding : KnownEncodings()) {
    std::size_t fixtures_held = 0;
    for (const std::string& name : names) {
      const std::string text = Fixture(name);
      const std::optional<std::string> bytes = SystemIconv(text, encoding.decode_as);
      // A fixture this encoding cannot hold is skipped, and it does not count toward
      // fixtures_held.
      if (!bytes) continue;
      ++fixtures_held;
      std::uint64_t invalid = 99;
      EXPECT_EQ(DecodeWhole(*bytes, encoding.name, &invalid), text)
          << name << " in " << encoding.name;
      EXPECT_EQ(invalid, 0u) << name << " in " << encoding.name;
      if (!encoding.writable()) continue;
      std::uint64_t unwritable = 99;
      // value_or turns a conversion iconv cannot make into a failed comparison instead of an
      // exception.
      EXPECT_EQ(EncodeWhole(text, encoding.name, &unwritable),
                SystemIconv(text, encoding.encode_as).value_or("(none)"))
          << name << " in " << encoding.name;
      EXPECT_EQ(unwritable, 0u) << name << " in " << encoding.name;
    }
    // Every encoding offered meets real text of at least one language.
    EXPECT_GT(fixtures_held, 0u) << encoding.name;
  }
}

// A file read in pieces of any size decodes as it would whole: characters cut by a piece's end,
// shifts that last across pieces, a letter held back for an accent, and invalid bytes among them.
TEST(TextDecoder, PiecesOfEverySizeDecodeAsTheWhole) {
  struct Row {
    std::string_view fixture;
    std::string_view encoding;
  };
  const Row rows[] = {
      {"ja", "SHIFT_JIS"},    {"ja", "EUC-JP"},   {"ja", "ISO-2022-JP"},  {"zh_CN", "GB18030"},
      {"zh_TW", "BIG5"},      {"ko", "EUC-KR"},   {"vi", "WINDOWS-1258"}, {"he", "WINDOWS-1255"},
      {"ru", "UTF-16LE"},     {"el", "UTF-16BE"}, {"th", "UTF-32LE"},     {"ko", "UTF-8"},
      {"ar", "WINDOWS-1256"},
  };
  for (const Row& row : rows) {
    // Start keeps the cut on a character boundary, so the clean bytes hold only whole characters.
    const std::string text = Start(Fixture(row.fixture), 1500);
    const Encoding& encoding = Named(row.encoding);
    // The spoilt bytes keep the first 301 bytes, add two 0xFF, keep the next 400, add one 0xFF,
    // and then keep the rest except the last two bytes. The fixed cut points can fall inside
    // multi-byte characters.
    const std::string bytes = SystemIconv(text, encoding.decode_as).value();
    // The same bytes with wrong ones in the middle and a character cut off at the end.
    const std::string spoilt = bytes.substr(0, 301) + "\xff\xff" + bytes.substr(301, 400) + "\xff" +
                               bytes.substr(701, bytes.size() - 703);
    std::uint64_t spoilt_invalid = 0;
    // The one-call decode of the spoilt bytes sets the expected text and count for every piece
    // size below.
    const std::string spoilt_text = DecodeWhole(spoilt, row.encoding, &spoilt_invalid);
    // Even with damaged input the output must be valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(spoilt_text)) << row.encoding;
    // Sizes from 1 to 64 cover cuts at every offset within any multi-byte character or shift
    // sequence.
    for (std::size_t size = 1; size <= 64; ++size) {
      std::uint64_t invalid = 99;
      EXPECT_EQ(DecodeInPieces(bytes, row.encoding, size, &invalid), text)
          << row.fixture << " in " << row.encoding << ", pieces of " << size;
      EXPECT_EQ(invalid, 0u) << row.encoding << ", pieces of " << size;
      EXPECT_EQ(DecodeInPieces(spoilt, row.encoding, size, &invalid), spoilt_text)
          << row.fixture << " spoilt in " << row.encoding << ", pieces of " << size;
      EXPECT_EQ(invalid, spoilt_invalid) << row.encoding << ", pieces of " << size;
    }
  }
}

TEST(TextEncoder, PiecesOfEverySizeEncodeAsTheWhole) {
  struct Row {
    std::string fixture_text;
    std::string_view encoding;
  };
  // Rows mix in invalid UTF-8: a trailing "\xff", and a cut "\xe2\x82" followed by " \xff" between
  // two German passages.
  const Row rows[] = {
      {Start(Fixture("ja"), 1200), "ISO-2022-JP"},
      {Start(Fixture("ja"), 1200), "SHIFT_JIS"},
      {Start(Fixture("ru"), 1200), "WINDOWS-1252"},
      {Start(Fixture("ko"), 1200) + "\xff", "UTF-16BE"},
      {Start(Fixture("de"), 600) + "\xe2\x82 \xff" +
           Fixture("de").substr(Start(Fixture("de"), 600).size(), 600),
       "UTF-8"},
      {Start(Fixture("vi"), 1200), "WINDOWS-1258"},
  };
  for (const Row& row : rows) {
    std::uint64_t whole_unwritable = 0;
    const std::string whole = EncodeWhole(row.fixture_text, row.encoding, &whole_unwritable);
    for (std::size_t size = 1; size <= 64; ++size) {
      // A fresh encoder for each size, so no state from one run leaks into the next.
      TextEncoder encoder(Named(row.encoding));
      std::string bytes;
      for (std::size_t at = 0; at < row.fixture_text.size(); at += size) {
        // The encoder must hold a UTF-8 sequence split across calls and not count its halves as
        // unwritable.
        encoder.Encode(std::string_view(row.fixture_text).substr(at, size), bytes);
      }
      encoder.Finish(bytes);
      EXPECT_EQ(bytes, whole) << row.encoding << ", pieces of " << size;
      EXPECT_EQ(encoder.unwritable_characters(), whole_unwritable)
          << row.encoding << ", pieces of " << size;
    }
  }
}

// What detection must find in natural text of at least 1 KiB: an encoding that gives the text
// back. `entry`, when given, is the entry the detector's answer must lead to (its superset).
struct DetectionRow {
  std::string_view fixture;
  std::string_view encoding;
  std::string_view entry;
};

const DetectionRow kDetectedRows[] = {
    {"de", "WINDOWS-1252", "WINDOWS-1252"},
    {"de", "ISO-8859-1", "WINDOWS-1252"},
    {"fr", "WINDOWS-1252", ""},
    {"es", "ISO-8859-15", ""},
    {"sv", "WINDOWS-1252", ""},
    {"cs", "WINDOWS-1250", ""},
    {"cs", "ISO-8859-2", ""},
    {"pl", "WINDOWS-1250", ""},
    {"pl", "ISO-8859-2", ""},
    {"hu", "WINDOWS-1250", ""},
    {"hu", "ISO-8859-2", ""},
    {"ro", "ISO-8859-16", ""},
    {"eo", "ISO-8859-3", ""},
    {"lt", "ISO-8859-13", ""},
    {"lt", "ISO-8859-4", ""},
    {"lv", "ISO-8859-13", ""},
    {"lv", "ISO-8859-4", ""},
    {"ru", "WINDOWS-1251", ""},
    {"ru", "KOI8-R", ""},
    {"ru", "IBM866", ""},
    {"ru", "ISO-8859-5", ""},
    {"uk", "WINDOWS-1251", ""},
    {"uk", "ISO-8859-5", ""},
    {"el", "WINDOWS-1253", ""},
    {"el", "ISO-8859-7", ""},
    {"tr", "WINDOWS-1254", ""},
    {"tr", "ISO-8859-9", ""},
    {"he", "WINDOWS-1255", ""},
    {"he", "ISO-8859-8", ""},
    {"ar", "WINDOWS-1256", ""},
    {"ar", "ISO-8859-6", ""},
    {"vi", "WINDOWS-1258", ""},
    {"th", "WINDOWS-874", "WINDOWS-874"},
    {"th", "ISO-8859-11", "WINDOWS-874"},
    {"zh_CN", "GB18030", ""},
    {"zh_TW", "BIG5", "BIG5"},
    {"ja", "SHIFT_JIS", "SHIFT_JIS"},
    {"ja", "EUC-JP", ""},
    {"ja", "ISO-2022-JP", ""},
    {"ko", "EUC-KR", "EUC-KR"},
};

// The text `bytes` stand for as `encoding` (an entry's name) reads them; `invalid` receives
// the bytes it could not read.
std::string ReadAs(const std::string& bytes, const Encoding& encoding, std::uint64_t& invalid) {
  // The entry's name is what DecodeWhole looks up again.
  return DecodeWhole(bytes, encoding.name, &invalid);
}

TEST(DetectEncoding, FindsTheEncodingOfNaturalText) {
  // A fallback detection never gives for text like this, so that falling back shows.
  const Encoding& fallback = Named("UTF-32BE");
  for (const DetectionRow& row : kDetectedRows) {
    const std::string text = Fixture(row.fixture);
    ASSERT_GE(text.size(), 1024u) << row.fixture;
    // Bytes come from iconv using the entry's decode_as name, not from the engine's own encoder.
    const std::string bytes = SystemIconv(text, Named(row.encoding).decode_as).value();
    const Detection found = DetectEncoding(bytes, true, fallback);
    ASSERT_NE(found.encoding, nullptr);
    EXPECT_EQ(found.decision, EncodingDecision::kDetected)
        << row.fixture << " in " << row.encoding << ": " << found.encoding->name;
    std::uint64_t invalid = 99;
    // The answer may differ from the row's encoding, for example ISO-8859-1 text read as
    // WINDOWS-1252, but it must give back the exact text with no invalid bytes.
    EXPECT_EQ(ReadAs(bytes, *found.encoding, invalid), text)
        << row.fixture << " in " << row.encoding << " read as " << found.encoding->name;
    EXPECT_EQ(invalid, 0u);
    if (!row.entry.empty()) {
      EXPECT_EQ(found.encoding->name, row.entry) << row.fixture;
    }
    // A sample that ends inside the text is judged the same way.
    const Detection start =
        DetectEncoding(std::string_view(bytes).substr(0, 1001), false, fallback);
    EXPECT_EQ(start.decision, EncodingDecision::kDetected) << row.fixture << " in " << row.encoding;
  }
}

// Where the detector is known to answer with a near miss or not at all, the file is still read
// as text: valid UTF-8 with every byte accounted for.
TEST(DetectEncoding, NearMissesStillGiveText) {
  struct Row {
    std::string text;
    std::string_view encoding;
  };
  const Row rows[] = {
      {Fixture("de") + "Der Preis: 20 €, Šárka, Žofie, œuvre.\n", "ISO-8859-15"},
      {Fixture("uk"), "KOI8-U"},
      {Fixture("de") + Fixture("fr") + Fixture("es") + Fixture("sv"), "WINDOWS-1252"},
      {Fixture("lt"), "WINDOWS-1257"},
      {Fixture("lv"), "WINDOWS-1257"},
      {"Καλημέρα κόσμε", "WINDOWS-1253"},
      {"Άνοιξη, Ένα", "WINDOWS-1253"},
      {"中文", "GB18030"},
      {"안녕하세요", "EUC-KR"},
      {"café", "WINDOWS-1252"},
  };
  const Encoding& fallback = Named("WINDOWS-1252");
  for (const Row& row : rows) {
    const std::string bytes = SystemIconv(row.text, Named(row.encoding).decode_as).value();
    const Detection found = DetectEncoding(bytes, true, fallback);
    ASSERT_NE(found.encoding, nullptr);
    // Here only a detected or a fallback decision is allowed; valid UTF-8 is never expected.
    EXPECT_TRUE(found.decision == EncodingDecision::kDetected ||
                found.decision == EncodingDecision::kFallback)
        << row.encoding;
    std::uint64_t invalid = 0;
    const std::string read = ReadAs(bytes, *found.encoding, invalid);
    // Whatever entry is chosen, the output must be valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(read)) << row.encoding;
    if (found.decision == EncodingDecision::kDetected) {
      // Invalid bytes are tolerated only after a fallback. A detected encoding must account for
      // every byte.
      EXPECT_EQ(invalid, 0u) << row.encoding;
    }
  }
}
}  // namespace
}  // namespace weftline
