/*
 * Tests joins that convert text between encodings. Input files are written in legacy and Unicode
 * encodings through the system's iconv, then joined vertically or side by side by
 * StartJoiningCommand through a TallyWindow that keeps the final JoinTally. The output bytes are
 * compared with the expected text, converted the same way. Other tests drive PreviewJoin,
 * LineReader and AppendFileToOutput directly, to check each file's reading decision, refusals of
 * unknown encodings, reading across small buffers, writing to a stream and peak memory on one very
 * long line.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "engine/join_preview.h"
#include "engine/line_reader.h"
#include "engine/start_joining.h"
#include "engine/text_reading.h"
#include "engine/vertical_join.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

// A little natural text in a few languages, each line ending in CR LF. The Russian and the
// Japanese are long enough (over 1 KiB in their legacy encodings) for detection to tell them.
const std::string kFrench =
    "Le matin, la place du marché se remplit de voix.\r\n"
    "Les marchands déballent les pêches, les cerises et le fromage.\r\n"
    "Un café fume sur la table près de la fontaine.\r\n";
const std::string kGerman =
    "Über den Hügeln liegt noch der Nebel.\r\n"
    "Die Straße führt am Fluss entlang zur Brücke.\r\n";
const std::string kRussianParagraph =
    "Утром над рекой поднимался густой туман, и рыбаки медленно выходили к лодкам. "
    "Старый мельник сидел на крыльце и рассказывал детям о том, как в молодости ходил "
    "пешком через весь лес до самого города. Дети слушали его внимательно, а потом "
    "бежали к воде смотреть, как солнце пробивается сквозь облака.\r\n"
    "Вечером в деревне зажигались окна, пахло свежим хлебом и дымом. Соседи собирались "
    "у колодца, обсуждали урожай, погоду и новости из города. Никто не торопился домой, "
    "потому что летние вечера были длинными и тёплыми.\r\n";
const std::string kJapaneseParagraph =
    "朝早く、町の市場には新鮮な野菜や魚が並び、人々の声でにぎやかになります。"
    "店の主人は笑顔で客を迎え、季節の果物について楽しそうに話しています。\r\n"
    "昼になると、子供たちは学校から帰って川の近くで遊び、犬も一緒に走り回ります。"
    "夕方には空が赤く染まり、山の向こうに太陽が静かに沈んでいきます。\r\n"
    "夜は家族が集まって食事をし、その日の出来事を話しながらゆっくりと過ごします。"
    "窓の外では虫の声が聞こえ、涼しい風が部屋の中に入ってきます。\r\n";
// Doubling each paragraph keeps the same lines while lengthening the text: kRussian has four CR LF
// lines and kJapanese six.
const std::string kRussian = kRussianParagraph + kRussianParagraph;
const std::string kJapanese = kJapaneseParagraph + kJapaneseParagraph;

// `utf8` in `encoding`, as the system's converter writes it; fails the test when it cannot.
std::string In(std::string_view encoding, const std::string& utf8) {
  // Text in Shift_JIS is written by Windows programs, in its superset CP932 ("①", "～").
  if (encoding == "SHIFT_JIS") encoding = "CP932";
  // iconv_open takes the target first and the source second, so this converts from UTF-8 into
  // `encoding`.
  const iconv_t cd = ::iconv_open(std::string(encoding).c_str(), "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
  // Four bytes per input byte plus slack leaves room for the growth of the conversions used here,
  // UTF-16 included; the unused tail is trimmed at the end.
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  EXPECT_NE(::iconv(cd, &in, &in_left, &to, &to_left), static_cast<std::size_t>(-1)) << encoding;
  ::iconv(cd, nullptr, nullptr, &to, &to_left);
  ::iconv_close(cd);
  // to_left is the room left unwritten, so this keeps just the converted bytes.
  out.resize(out.size() - to_left);
  return out;
}

// `piece` `count` times over.
std::string Repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// The lines of `text`, each without its CR LF.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  // Every text passed here ends in CR LF, so each find succeeds and the step of two lands exactly
  // on the end of the text, ending the loop; an empty text gives no lines.
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t at = text.find("\r\n", from);
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  return lines;
}

// A window that keeps the tally its last join ended with.
struct TallyWindow : testing::TestWindow {
  // This stays empty until JoinEnded is called, which lets a test tell a join that never ended
  // from one that ended with no notes.
  std::optional<JoinTally> tally;
  void JoinEnded(const JoinTally& told) override { tally = told; }
};

// Joins `rows` into `dir`'s joined.txt with `options`, side by side with `separator` when
// `horizontal`; gives the output's bytes and, through `window`, the tally and the reports.
std::string Join(const testing::TempDir& dir, const std::vector<std::string>& rows,
                 const JoinOptions& options, bool horizontal, TallyWindow& window,
                 const std::string& separator = "\t") {
  // The command reads everything it needs from the window, so each field is set before Run;
  // vertical and horizontal are always set opposite to each other.
  window.rows = rows;
  window.output_folder = dir.path();
  window.options = options;
  window.vertical = !horizontal;
  window.horizontal = horizontal;
  window.separator = separator;
  StartJoiningCommand().Run(window);
  // The result is read back from the output folder after Run; a test that needs the outcome itself
  // calls Run directly instead.
  return testing::ReadBytes(dir / "joined.txt");
}

// Read mode is Detect; an empty `write` leaves the output encoding to be chosen automatically, as
// the tests below use it.
JoinOptions Detecting(std::string write = "UTF-8") {
  JoinOptions options;
  options.read_mode = ReadEncoding::kDetect;
  options.write_encoding = std::move(write);
  return options;
}

// Both encodings are given by name; an empty `write` again means automatic.
JoinOptions Named(std::string read, std::string write) {
  JoinOptions options;
  options.read_mode = ReadEncoding::kNamed;
  options.read_encoding = std::move(read);
  options.write_encoding = std::move(write);
  return options;
}

// UTF-8 text, Windows-1251, UTF-16 with its mark, Shift_JIS and UTF-8 with its mark: the mixed
// list people bring from many places.
struct MixedList {
  std::vector<std::string> rows;
  std::vector<std::string> texts;  // each file's text, UTF-8
};
MixedList Mixed(const testing::TempDir& dir) {
  // The FF FE mark is prepended by hand because iconv's UTF-16LE writes none.
  std::string utf16 = "\xFF\xFE" + In("UTF-16LE", kGerman);
  return {
      {dir.Write("fr.txt", kFrench), dir.Write("ru.txt", In("WINDOWS-1251", kRussian)),
       dir.Write("de.txt", utf16), dir.Write("ja.txt", In("SHIFT_JIS", kJapanese)),
       // Read by its mark, whose lines end at CR LF only, this file would give one more
       // empty line side by side if it ended with one.
       dir.Write("fr-mark.txt", std::string(kUtf8Mark) + kFrench.substr(0, kFrench.size() - 2))},
      {kFrench, kRussian, kGerman, kJapanese, kFrench}};
}

TEST(ConvertedJoin, AMixedListJoinsVerticallyIntoOneUtf8Text) {
  testing::TempDir dir;
  const MixedList list = Mixed(dir);
  // Both passes read with Detect and differ only in the output encoding, named UTF-8 or left
  // empty. Both must give the same UTF-8 bytes: every file's text in row order, with a CR LF added
  // after the last file's final line, which lacks one.
  for (const bool detect : {true, false}) {
    TallyWindow window;
    // "As they are" decodes marked files only; with Detect, every file is read in its own
    // encoding.
    const std::string out =
        Join(dir, list.rows, detect ? Detecting() : Detecting(""), false, window);
    std::string expected;
    for (const std::string& text : list.texts) expected += text;
    EXPECT_EQ(out, expected) << "detect " << detect;
    EXPECT_TRUE(IsValidUtf8(out));
    ASSERT_TRUE(window.tally) << "detect " << detect;
    // No file here loses a byte or a character, so the tally carries no encoding notes at all.
    EXPECT_TRUE(window.tally->encoding_notes.empty()) << "detect " << detect;
    EXPECT_TRUE(window.reports.empty());
  }
}

TEST(ConvertedJoin, AMixedListJoinsSideBySideIntoOneText) {
  testing::TempDir dir;
  const MixedList list = Mixed(dir);
  std::vector<std::vector<std::string>> lines;
  std::size_t rows = 0;
  for (const std::string& text : list.texts) {
    lines.push_back(LinesOf(text));
    // rows ends as the longest file's line count: six, from kJapanese.
    rows = std::max(rows, lines.back().size());
  }
  std::string expected;
  // Each expected row is built only from the files that still have a line there, and a file that
  // has run out adds nothing, not even a separator. Row 3 is French, Russian, Japanese and the
  // marked French, with the two-line German skipped; rows 5 and 6 hold only Japanese.
  for (std::size_t r = 0; r < rows; ++r) {
    std::string row;
    bool any = false;
    for (const auto& file : lines) {
      if (r >= file.size()) continue;
      if (any) row += "\t";
      row += file[r];
      any = true;
    }
    expected += row + "\r\n";
  }
  struct Case {
    const char* name;
    std::string write;
    std::string bytes;
  } cases[] = {
      {"UTF-8", "UTF-8", expected},
      // Automatic keeps the UTF-16 that a marked file last in the list... here the last is
      // UTF-8, so the output is UTF-8 too.
      {"Automatic", "", expected},
      {"UTF-16 LE", "UTF-16LE", "\xFF\xFE" + In("UTF-16LE", expected)},
  };
  // Each case joins the same six rows; only the output encoding changes.
  for (const Case& c : cases) {
    TallyWindow window;
    const std::string out = Join(dir, list.rows, Detecting(c.write), true, window);
    // Comparing with == keeps a failure from printing the whole multi-kilobyte output; the message
    // shows just its first 200 bytes.
    EXPECT_TRUE(out == c.bytes) << c.name << ": " << out.substr(0, 200);
    EXPECT_TRUE(window.reports.empty()) << c.name;
  }
}

TEST(ConvertedJoin, AUtf16OutputDecodesUnmarkedFilesByTheReadRule) {
  // A marked UTF-16 file last makes the side-by-side output UTF-16; the Windows-1251 file
  // beside it is read as Windows-1251, not guessed byte by byte.
  testing::TempDir dir;
  const std::vector<std::string> rows = {dir.Write("ru.txt", In("WINDOWS-1251", kRussian)),
                                         dir.Write("de.txt", "\xFF\xFE" + In("UTF-16LE", kGerman))};
  // ru has four lines and de two, so rows 3 and 4 are the Russian line alone, with no trailing
  // comma.
  const std::vector<std::string> ru = LinesOf(kRussian), de = LinesOf(kGerman);
  std::string expected;
  for (std::size_t r = 0; r < ru.size(); ++r)
    expected += ru[r] + (r < de.size() ? "," + de[r] : "") + "\r\n";
  // Whether the Windows-1251 file is detected or named, the result must be the same UTF-16 LE
  // bytes with their FF FE mark, the output encoding being left empty.
  for (const JoinOptions& options : {Detecting(""), Named("WINDOWS-1251", "")}) {
    TallyWindow window;
    EXPECT_EQ(Join(dir, rows, options, true, window, ","), "\xFF\xFE" + In("UTF-16LE", expected));
  }
}

TEST(ConvertedJoin, NamedEncodingsRoundTrip) {
  struct Case {
    const char* encoding;
    std::string text;
  } cases[] = {
      {"WINDOWS-1252", kFrench},
      {"ISO-8859-1", kFrench},
      {"ISO-8859-15", "Le prix: 20 €.\r\n"},
      {"WINDOWS-1250", "Żółć gęślą jaźń.\r\n"},
      {"WINDOWS-1251", kRussian},
      {"KOI8-R", kRussian},
      {"IBM866", kRussian},
      {"ISO-8859-7", "Καλημέρα κόσμε.\r\n"},
      {"SHIFT_JIS", kJapanese + "①～\r\n"},
      {"EUC-JP", kJapanese},
      {"ISO-2022-JP", kJapanese},
      {"GB18030", "今天天气很好，我们去公园散步。\r\n"},
      {"BIG5", "今天天氣很好，我們去公園散步。\r\n"},
      {"EUC-KR", "오늘은 날씨가 좋습니다.\r\n"},
      {"TIS-620", "สวัสดีครับ\r\n"},
      {"UTF-16BE", kGerman},
      {"UTF-16LE", kGerman},
  };
  for (const Case& c : cases) {
    // Each encoding gets a fresh directory, so one case's joined.txt never meets the next.
    testing::TempDir dir;
    const std::string bytes = In(c.encoding, c.text);
    const std::vector<std::string> rows = {dir.Write("a.txt", bytes)};
    TallyWindow to_utf8;
    // First pass: named reading into UTF-8 must give back the original text exactly.
    EXPECT_TRUE(Join(dir, rows, Named(c.encoding, "UTF-8"), false, to_utf8) == c.text)
        << c.encoding;
    TallyWindow back;
    // The second pass writes in the same encoding, and the expected bytes are the encoding's
    // output_mark followed by the input bytes unchanged.
    const Encoding* encoding = FindEncoding(c.encoding);
    ASSERT_NE(encoding, nullptr) << c.encoding;
    EXPECT_TRUE(Join(dir, rows, Named(c.encoding, c.encoding), false, back) ==
                std::string(encoding->output_mark) + bytes)
        << c.encoding;
    ASSERT_TRUE(back.tally);
    // A round trip loses nothing, so there are no notes.
    EXPECT_TRUE(back.tally->encoding_notes.empty()) << c.encoding;
  }
}

TEST(ConvertedJoin, AMarkIsWrittenOnceAtTheStartAndInputMarksNever) {
  testing::TempDir dir;
  // a has a UTF-8 mark and a CR LF, b has no line end, and c has a mark but no line end.
  const std::vector<std::string> rows = {dir.Write("a.txt",
                                                   "\xEF\xBB\xBF"
                                                   "a\r\n"),
                                         dir.Write("b.txt", "b"),
                                         dir.Write("c.txt",
                                                   "\xEF\xBB\xBF"
                                                   "c")};
  struct Case {
    const char* write;
    std::string bytes;
  } cases[] = {
      {"UTF-8-BOM",
       "\xEF\xBB\xBF"
       "a\r\nb\r\nc\r\n"},
      {"UTF-8", "a\r\nb\r\nc\r\n"},
      {"UTF-16BE", "\xFE\xFF" + In("UTF-16BE", "a\r\nb\r\nc\r\n")},
      {"WINDOWS-1252", "a\r\nb\r\nc\r\n"},
  };
  // Each output encoding is checked under both As they are and Detect. The input marks are dropped
  // and every line ends in CR LF, so the cases differ only by the output's own mark, if any, and
  // its encoding.
  for (const Case& c : cases) {
    for (const ReadEncoding mode : {ReadEncoding::kAsTheyAre, ReadEncoding::kDetect}) {
      JoinOptions options = Detecting(c.write);
      options.read_mode = mode;
      TallyWindow window;
      EXPECT_EQ(Join(dir, rows, options, false, window), c.bytes) << c.write;
    }
  }
}

TEST(ConvertedJoin, CountsUnreadableBytesAndUnwritableCharactersPerFile) {
  // "As they are" with a chosen output: unmarked bytes are taken as UTF-8, and each invalid
  // byte becomes U+FFFD, which Windows-1252 cannot hold either.
  testing::TempDir dir;
  // a holds six Cyrillic letters and then "ok".
  const std::string a = dir.Write("a.txt", "Привет\r\nok");
  const std::string b = dir.Write("b.txt", "x\xFF\xFEy");
  const std::string c = dir.Write("c.txt", "café");
  JoinOptions options;
  options.write_encoding = "WINDOWS-1252";
  for (const bool horizontal : {false, true}) {
    TallyWindow window;
    const std::string out = Join(dir, {a, b, c}, options, horizontal, window, ";");
    // Vertically, every file's lines follow one another. Side by side, row 1 joins the three first
    // lines with ";", and row 2 is "ok" alone, since a is the only file with a second line. The
    // six letters and the two replaced bytes each become "?", while é stays one byte.
    EXPECT_EQ(out,
              horizontal ? "??????;x??y;caf\xE9\r\nok\r\n" : "??????\r\nok\r\nx??y\r\ncaf\xE9\r\n")
        << "horizontal " << horizontal;
    ASSERT_TRUE(window.tally);
    const EncodingNotes& notes = window.tally->encoding_notes;
    // Counts are kept per file with the encoding involved. b's two bytes were unreadable as UTF-8;
    // then a's six letters and b's two replacement characters were unwritable in WINDOWS-1252. c
    // lost nothing, so it is absent.
    EXPECT_EQ(notes.unreadable, (std::vector<EncodingNotes::Count>{{b, "UTF-8", 2}}));
    EXPECT_EQ(notes.unwritable,
              (std::vector<EncodingNotes::Count>{{a, "WINDOWS-1252", 6}, {b, "WINDOWS-1252", 2}}))
        << "horizontal " << horizontal;
    // No detection was asked for, so no file was read in the fallback.
    EXPECT_TRUE(notes.by_fallback.empty());
  }
}

TEST(ConvertedJoin, ListsTheFilesReadInTheFallbackEncoding) {
  // Bytes that no encoding detected reads without an invalid byte go to the fallback.
  testing::TempDir dir;
  const std::string junk = "\x81\x8D\x8F\x90\x9D\xFF\xFE\x80\r\n";
  const std::vector<std::string> rows = {dir.Write("one.bin", junk), dir.Write("ok.txt", kFrench),
                                         dir.Write("two.bin", junk)};
  JoinOptions options = Detecting();
  // A named fallback lets the notes be checked for reporting it by that name.
  options.fallback_encoding = "KOI8-R";
  for (const bool horizontal : {false, true}) {
    TallyWindow window;
    const std::string out = Join(dir, rows, options, horizontal, window);
    EXPECT_TRUE(IsValidUtf8(out));
    ASSERT_TRUE(window.tally);
    // Only the two junk files are listed, in row order; the French file is not.
    EXPECT_EQ(window.tally->encoding_notes.by_fallback,
              (std::vector<std::string>{rows[0], rows[2]}))
        << "horizontal " << horizontal;
    EXPECT_EQ(window.tally->encoding_notes.fallback, "KOI8-R");
  }
}

TEST(ConvertedJoin, RefusesEncodingsItCannotReadOrWrite) {
  testing::TempDir dir;
  // An existing joined.txt that every refused join must leave untouched.
  const std::string old = dir.Write("joined.txt", "old");
  JoinOptions unknown_read = Named("KLINGON", "UTF-8");
  JoinOptions unknown_fallback = Detecting();
  unknown_fallback.fallback_encoding = "latin-99";
  JoinOptions unknown_write = Detecting("EBCDIC-XX");
  // A known but unwritable encoding: the message names it in upper case, "UTF-32LE", unlike the
  // three unknown names, which are repeated as typed.
  JoinOptions utf32 = Detecting("utf-32le");
  struct Case {
    const char* name;
    JoinOptions options;
    JoinRefusal::Reason reason;
    std::string message;
  } cases[] = {
      {"read", unknown_read, JoinRefusal::Reason::kUnknownEncoding,
       "The encoding \"KLINGON\" is not known. Please choose one of the encodings in the list."},
      {"fallback", unknown_fallback, JoinRefusal::Reason::kUnknownEncoding,
       "The encoding \"latin-99\" is not known. Please choose one of the encodings in the list."},
      {"write", unknown_write, JoinRefusal::Reason::kUnknownEncoding,
       "The encoding \"EBCDIC-XX\" is not known. Please choose one of the encodings in the "
       "list."},
      {"UTF-32", utf32, JoinRefusal::Reason::kUnwritableEncoding,
       "The output cannot be written in \"UTF-32LE\". Please choose another encoding to write."},
  };
  for (const Case& c : cases) {
    TallyWindow window;
    // dir.Write rewrites a.txt for each case and gives its path.
    window.rows = {dir.Write("a.txt", "a")};
    window.output_folder = dir.path();
    window.options = c.options;
    // A refusal shows exactly one message and leaves "old" in place, and the preview refuses with
    // the same reason and shows no rows.
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kRefused) << c.name;
    EXPECT_EQ(window.messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(testing::ReadBytes(old), "old") << c.name;
    const JoinPreview preview = PreviewJoin(window, window, 10);
    ASSERT_TRUE(preview.refusal) << c.name;
    EXPECT_EQ(preview.refusal->reason, c.reason) << c.name;
    EXPECT_TRUE(preview.rows.empty()) << c.name;
  }
  // A name that the chosen mode does not use refuses nothing.
  TallyWindow window;
  window.rows = {dir.Write("a.txt", "a")};
  window.output_folder = dir.path();
  window.options.fallback_encoding = "latin-99";
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
}

TEST(ConvertedJoin, ReadsAcrossBufferBoundariesInAnyEncoding) {
  // Buffers far smaller than a character's bytes or a line cut characters and shift sequences
  // at every place.
  struct Case {
    const char* encoding;
    std::string text;
  } cases[] = {
      {"SHIFT_JIS", kJapaneseParagraph},
      {"ISO-2022-JP", kJapaneseParagraph},
      {"GB18030", "今天天气很好😀，我们去公园散步。\r\n第二行\r\n"},
      {"UTF-16LE", kGerman},
      {"UTF-8", "a€😀b\r\n" + kRussianParagraph},
      {"WINDOWS-1251", kRussianParagraph},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string path = dir.Write("a.txt", In(c.encoding, c.text));
    const std::vector<std::string> expected = LinesOf(c.text);
    // Buffers of 16 and 17 bytes cut multi-byte characters at both even and odd offsets; 23 and 64
    // move the cuts further along the lines.
    for (const std::size_t buffer : {16, 17, 23, 64}) {
      for (const ReadEncoding mode : {ReadEncoding::kNamed, ReadEncoding::kDetect}) {
        // Detection takes unmarked UTF-16 for another encoding, and ISO-2022-JP, all 7-bit, for
        // UTF-8: both are read only when named.
        const std::string_view name = c.encoding;
        if (mode == ReadEncoding::kDetect && (name == "UTF-16LE" || name == "ISO-2022-JP"))
          continue;
        // Lines are cut after decoding, and the conversion is set before any line is read.
        LineReader reader = LineReader::Open(path, LineCut::kDecoded, buffer);
        // In named mode the case's encoding is given. In detect mode WINDOWS-1252 is passed
        // instead, and the lines must still come out right, so the reader has to find the text's
        // real encoding itself.
        reader.ConvertText(
            {mode, FindEncoding(mode == ReadEncoding::kNamed ? c.encoding : "WINDOWS-1252")});
        std::vector<std::string> lines;
        while (!reader.AtEnd()) {
          std::string line;
          // A line longer than the buffer arrives in several pieces; ends turns true with the
          // piece that closes the line. The joined line carries no CR LF, matching LinesOf.
          for (bool ends = false; !ends;) line += reader.ReadLinePiece(ends);
          lines.push_back(line);
        }
        EXPECT_TRUE(lines == expected) << c.encoding << ", buffer " << buffer;
        // No byte may be lost at a cut, so invalid_bytes stays zero.
        EXPECT_EQ(reader.invalid_bytes(), 0u) << c.encoding << ", buffer " << buffer;
        ASSERT_NE(reader.reading(), nullptr);
        // Only in named mode is the exact name known in advance.
        if (mode == ReadEncoding::kNamed) {
          EXPECT_EQ(reader.reading()->encoding->name, c.encoding);
        }
      }
    }
  }
}

TEST(ConvertedJoin, WritesToAStreamInTheChosenEncoding) {
  testing::TempDir dir;
  TallyWindow window;
  // a ends its lines with LF and has no final one; b is UTF-8 with its mark, so it is read by the
  // mark even though Windows-1251 is named.
  window.rows = {dir.Write("a.txt", In("WINDOWS-1251", "Привет\nмир")), dir.Write("b.txt",
                                                                                  "\xEF\xBB\xBF"
                                                                                  "ok")};
  window.options = Named("WINDOWS-1251", "UTF-16BE");
  const std::string out_path = dir / "stream.out";
  const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  StartJoiningCommand command;
  // The command writes to the open descriptor instead of the output folder; the test opens it and
  // closes it around Run.
  command.WriteToStream(fd, "standard output");
  EXPECT_EQ(command.Run(window), JoinOutcome::kDone);
  ::close(fd);
  // There is one FE FF mark at the start, and every line ends in CR LF, including the last of each
  // file.
  EXPECT_EQ(testing::ReadBytes(out_path), "\xFE\xFF" + In("UTF-16BE", "Привет\r\nмир\r\nok\r\n"));
}

TEST(ConvertedJoin, ThePreviewTellsHowEachFileIsReadAndWhatIsWritten) {
  testing::TempDir dir;
  const MixedList list = Mixed(dir);
  std::vector<std::string> rows = list.rows;
  // A sixth file of bytes that detection cannot place, to show the fallback decision.
  rows.push_back(dir.Write("junk.bin", "\x81\x8D\x8F\x90\x9D\xFF\xFE\x80"));
  using D = EncodingDecision;
  // Each case lists, per row, the encoding and the decision the preview must report, then the
  // output encoding. With Detect and no fallback set, the junk file falls back to WINDOWS-1252.
  // Named reading still leaves both marked files to their marks. As they are decodes only the
  // UTF-16 file, even the marked UTF-8 one staying as it is, and its output encoding is empty.
  struct Case {
    const char* name;
    JoinOptions options;
    bool horizontal;
    std::vector<std::pair<std::string, D>> readings;
    std::string output;
  } cases[] = {
      {"detect",
       Detecting(""),
       false,
       {{"UTF-8", D::kValidUtf8},
        {"WINDOWS-1251", D::kDetected},
        {"UTF-16LE", D::kMark},
        {"SHIFT_JIS", D::kDetected},
        {"UTF-8", D::kMark},
        {"WINDOWS-1252", D::kFallback}},
       "UTF-8"},
      {"named",
       Named("KOI8-R", "WINDOWS-1251"),
       true,
       {{"KOI8-R", D::kNamed},
        {"KOI8-R", D::kNamed},
        {"UTF-16LE", D::kMark},
        {"KOI8-R", D::kNamed},
        {"UTF-8", D::kMark},
        {"KOI8-R", D::kNamed}},
       "WINDOWS-1251"},
      {"as they are",
       JoinOptions{},
       false,
       {{"", D::kAsItIs},
        {"", D::kAsItIs},
        {"UTF-16LE", D::kMark},
        {"", D::kAsItIs},
        {"", D::kAsItIs},
        {"", D::kAsItIs}},
       ""},
  };
  for (const Case& c : cases) {
    TallyWindow window;
    window.rows = rows;
    window.options = c.options;
    window.vertical = !c.horizontal;
    window.horizontal = c.horizontal;
    const JoinPreview preview = PreviewJoin(window, window, 5);
    ASSERT_EQ(preview.readings.size(), rows.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const FileReading& reading = preview.readings[i];
      EXPECT_EQ(reading.path, rows[i]) << c.name;
      EXPECT_EQ(reading.decision, c.readings[i].second) << c.name << ", row " << i + 1;
      // Detection may name a superset that reads the same text.
      if (c.readings[i].second != D::kDetected) {
        EXPECT_EQ(reading.encoding, c.readings[i].first) << c.name << ", row " << i + 1;
      }
    }
    EXPECT_EQ(preview.output_encoding, c.output) << c.name;
    // Only vertical previews are checked for text: their first row must be the first French line,
    // from the first file.
    if (c.horizontal) continue;
    ASSERT_FALSE(preview.rows.empty()) << c.name;
    EXPECT_EQ(preview.rows[0].text, LinesOf(kFrench)[0]) << c.name;
  }
}

TEST(ConvertedJoin, ThePreviewShowsWhatTheChosenEncodingCannotHoldAsQuestionMarks) {
  testing::TempDir dir;
  for (const bool horizontal : {false, true}) {
    TallyWindow window;
    window.rows = {dir.Write("a.txt", "Привет café\r\n")};
    window.options.write_encoding = "WINDOWS-1252";
    window.vertical = !horizontal;
    window.horizontal = horizontal;
    const JoinPreview preview = PreviewJoin(window, window, 5);
    ASSERT_EQ(preview.rows.size(), 1u) << "horizontal " << horizontal;
    // The preview text stays UTF-8: only the characters Windows-1252 cannot hold turn into "?",
    // while é is shown unchanged.
    EXPECT_EQ(preview.rows[0].text, "?????? café") << "horizontal " << horizontal;
    EXPECT_EQ(preview.output_encoding, "WINDOWS-1252");
  }
}

// A line of 64 MiB of Windows-1251 text, read named and written in UTF-16: the join holds its
// buffers, not the line.
TEST(ConvertedJoin, HoldsNoMoreThanItsBuffersOfALongLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory hides the join's";
#endif
  constexpr std::size_t kLine = 64 * 1024 * 1024;
  testing::TempDir dir;
  const std::string path = dir / "line.txt";
  {
    std::ofstream file(path, std::ios::binary);
    const std::string block = In("WINDOWS-1251", Repeated("a", 1024) + Repeated("ж", 512));
    // Each block is 1024 "a" and 512 "ж", 1536 bytes in Windows-1251; 43690 whole blocks fit in 64
    // MiB, which gives 67,107,840 bytes with no line break at all.
    for (std::size_t i = 0; i < kLine / block.size(); ++i) file << block;
  }
  for (const bool detect : {false, true}) {
    // The peak is measured only while the lambda runs; what it returns is whether the join made no
    // reports.
    const long peak = testing::PeakKibOf([&] {
      testing::TestWindow window;
      Pacer pacer(window);
      const int null = ::open("/dev/null", O_WRONLY);
      // Output goes to /dev/null in UTF-16LE, so nothing written is kept, and the bound measures
      // the join itself.
      JoinOutput output = JoinOutput::ToStream(null, "null", LineEnd::kCrLf);
      output.WriteAs(FindEncoding("UTF-16LE"));
      AppendOptions options;
      // Both named and detected reading of the Windows-1251 line are checked.
      options.convert = UnmarkedReading{detect ? ReadEncoding::kDetect : ReadEncoding::kNamed,
                                        FindEncoding("WINDOWS-1251")};
      AppendFileToOutput(path, output, false, false, window, window, pacer, options);
      output.Close();
      return window.reports.empty();
    });
    EXPECT_GE(peak, 0) << "detect " << detect;
    // 16 * 1024 KiB is 16 MiB, a quarter of the line's bytes, so the join cannot have held the
    // whole line, let alone its UTF-16 form.
    EXPECT_LT(peak, 16 * 1024) << "detect " << detect;
  }
}

}  // namespace
}  // namespace weftline
