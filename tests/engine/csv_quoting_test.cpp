/*
 * Tests CsvQuoting, which decides for each field whether to wrap it in double quotes, and the
 * quoted side-by-side join built on it. Fixed cases set the rule for given separators, and a
 * seeded random round trip reads rows back with a small CSV reader. End-to-end joins check that
 * the written file, the preview and its separator marks agree, and that separators which cannot be
 * quoted around are refused before any output changes.
 */
#include "engine/csv_quoting.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "engine/join_preview.h"
#include "engine/start_joining.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

using namespace std::string_literals;

TEST(CsvQuoting, QuotesAFieldThatHoldsASeparatorAQuoteOrALineBreak) {
  // A field is quoted when it holds a whole separator, a double quote, CR or LF, or when it begins
  // with the end of a separator or ends with its start; inner quotes are doubled. With " | ", "a
  // |" ends with " |" and is quoted, while "|b" begins with "|", which is not how " | " ends, so
  // it stays plain.
  const struct {
    std::vector<std::string> separators;
    std::string field;
    std::string written;
  } cases[] = {
      {{","}, "plain", "plain"},
      {{","}, "", ""},
      {{","}, "a,b", "\"a,b\""},
      {{","}, "say \"hi\"", "\"say \"\"hi\"\"\""},
      {{","}, "\"", "\"\"\"\""},
      {{","}, "cr\rinside", "\"cr\rinside\""},
      {{","}, "lf\ninside", "\"lf\ninside\""},
      {{","}, "tab\there", "tab\there"},
      {{"\t"}, "tab\there", "\"tab\there\""},
      {{"\t"}, "a,b", "a,b"},
      // A separator of several characters: only the whole of it counts.
      {{" | "}, "a|b", "a|b"},
      {{" | "}, "a | b", "\"a | b\""},
      {{" | "}, "a |b", "a |b"},
      // Every separator the rows use.
      {{",", ";"}, "a;b", "\"a;b\""},
      {{",", "::"}, "a::b", "\"a::b\""},
      {{""}, "a b", "a b"},
      {{","}, "caf\xC3\xA9, ol\xC3\xA9", "\"caf\xC3\xA9, ol\xC3\xA9\""},
      // A part of a long separator at an edge of the field could join the one written beside.
      {{"--"}, "a-", "\"a-\""},
      {{"--"}, "-b", "\"-b\""},
      {{"--"}, "a-b", "a-b"},
      {{" | "}, "a ", "\"a \""},
      {{" | "}, "a |", "\"a |\""},
      {{" | "}, "| b", "\"| b\""},
      {{" | "}, "|b", "|b"},
      {{"::"}, ":", "\":\""},
  };
  for (const auto& c : cases) {
    // One CsvQuoting is built per separator set and called like a function on each field.
    CsvQuoting quoting(c.separators);
    EXPECT_EQ(quoting(c.field), c.written) << c.field;
  }
}

// The fields of `row` as a CSV reader with the separator `separator` finds them: a field that
// starts with a double quote runs to the quote that ends it (doubled quotes are one), any
// other to the first separator. Nothing when the row is not valid CSV.
std::optional<std::vector<std::string>> ReadCsvRow(std::string_view row,
                                                   std::string_view separator) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    std::string field;
    // A quoted field is read up to its lone closing quote, with each doubled quote turned into
    // one; running off the end of the row makes it invalid.
    if (at < row.size() && row[at] == '"') {
      for (++at;; ++at) {
        if (at >= row.size()) return std::nullopt;
        if (row[at] == '"') {
          if (at + 1 < row.size() && row[at + 1] == '"') {
            field += '"';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        field += row[at];
      }
      fields.push_back(field);
      // After a closing quote only the row's end or a whole separator may follow; anything else,
      // as in "\"a\"x", makes the row invalid.
      if (at == row.size()) return fields;
      if (row.substr(at, separator.size()) != separator) return std::nullopt;
      at += separator.size();
      continue;
    }
    // An unquoted field runs to the next whole separator or to the end, so an empty row gives one
    // empty field.
    const std::size_t end = row.find(separator, at);
    fields.emplace_back(row.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return fields;
    at = end + separator.size();
  }
}

TEST(CsvQuoting, RowsOfRandomFieldsReadBackWithSeparatorsOfSeveralCharacters) {
  // Fields made of the separators' own characters, quotes and letters, so that parts of a
  // separator meet at the fields' edges as often as they can.
  const std::string alphabet = "-| :ab\"";
  // The fixed seed makes every run, and any failure, the same.
  std::mt19937 random(25);
  // "ab" is built from letters of the alphabet itself, so plain letters in a field can form the
  // separator.
  for (const std::string separator : {"--", "  ", "||", " | ", "::", "-|-", "ab"}) {
    CsvQuoting quoting({separator});
    for (int round = 0; round < 2000; ++round) {
      // One to four fields of zero to four characters each; empty fields are common and must read
      // back as empty.
      std::vector<std::string> fields(1 + random() % 4);
      for (std::string& field : fields) {
        const std::size_t size = random() % 5;
        for (std::size_t i = 0; i < size; ++i) field += alphabet[random() % alphabet.size()];
      }
      std::string row;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) row += separator;
        row += quoting(fields[i]);
      }
      const std::optional<std::vector<std::string>> read = ReadCsvRow(row, separator);
      ASSERT_TRUE(read.has_value()) << "'" << separator << "': " << row;
      // Reading back must give exactly the fields written, in order.
      ASSERT_EQ(*read, fields) << "'" << separator << "': " << row;
    }
  }
}

struct QuoteCase {
  const char* name;
  std::vector<std::string> inputs;
  std::optional<std::string> separator;
  std::string expected;
};

// The horizontal join of `c` with quoting on, and its preview, which must show the same rows.
std::string JoinQuoted(const QuoteCase& c) {
  testing::TempDir dir;
  testing::TestWindow window;
  for (std::size_t i = 0; i < c.inputs.size(); ++i)
    window.rows.push_back(dir.Write("in" + std::to_string(i + 1), c.inputs[i]));
  window.output_folder = dir.path();
  window.vertical = false;
  window.horizontal = true;
  window.separator = c.separator;
  window.options.quote_fields = true;
  // The preview and the join read the same input files; each previewed row plus CR LF must match
  // the written file.
  const JoinPreview preview = PreviewJoin(window, window, 100);
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << c.name;
  EXPECT_TRUE(window.reports.empty()) << c.name;
  std::string previewed;
  for (const KeptRow& row : preview.rows) {
    previewed += row.text + "\r\n";
    // The separators it marks are the separators, never a quoted field's own.
    for (const auto& [start, size] : row.separators)
      EXPECT_EQ(row.text.substr(start, size), *c.separator) << c.name << ": " << row.text;
  }
  const std::string out = testing::ReadBytes(dir / "joined.txt");
  // A UTF-16 output cannot be compared with the preview's UTF-8 text, so only other outputs are
  // checked row for row.
  if (!out.starts_with("\xFF\xFE")) EXPECT_EQ(previewed, out) << c.name;
  return out;
}

TEST(QuotedJoin, WritesFieldsThatHoldASeparatorOrQuoteInQuotesAndAlignsColumns) {
  // The UTF-16 input and expected output are built after their FF FE marks; the quotes go in
  // before conversion, so "x,y" comes out quoted in UTF-16.
  std::string utf16 = "\xFF\xFE";
  AppendUtf16Le(utf16, "x,y\r\n");
  std::string utf16_out = "\xFF\xFE";
  AppendUtf16Le(utf16_out, "a,\"x,y\"\r\n");
  // In the ragged case, missing lines become empty fields, so row 3 is "c,,". The marked UTF-8
  // file ends its lines only at CR LF, so "k\nl" is one field holding an LF, and its final CR LF
  // yields one more empty line, hence the row ";".
  const QuoteCase cases[] = {
      {"plain columns are unchanged", {"a\nb\n", "1\n2\n"}, ",", "a,1\r\nb,2\r\n"},
      {"a comma in a field",
       {"Smith, John\nDoe\n", "1\n2\n"},
       ",",
       "\"Smith, John\",1\r\nDoe,2\r\n"},
      {"a quote in a field",
       {"5\" disk\n", "say \"hi\"\n"},
       ",",
       "\"5\"\" disk\",\"say \"\"hi\"\"\"\r\n"},
      {"a line of a CSV file is one field",
       {"id,name\n1,Ann\n", "x\ny\n"},
       ",",
       "\"id,name\",x\r\n\"1,Ann\",y\r\n"},
      {"a custom separator of several characters",
       {"a | b\na|b\n", "c\nd\n"},
       " | ",
       "\"a | b\" | c\r\na|b | d\r\n"},
      {"a field ending with the separator's start",
       {"a-\nb\n", "-c\nd\n"},
       "--",
       "\"a-\"--\"-c\"\r\nb--d\r\n"},
      {"tab: commas are plain text", {"a,b\tc\n", "d\n"}, "\t", "\"a,b\tc\"\td\r\n"},
      {"ragged files give empty fields",
       {"a\nb\nc\n", "1\n", "x\ny\n"},
       ",",
       "a,1,x\r\nb,,y\r\nc,,\r\n"},
      {"a lone LF inside a line of a UTF-8 file with its mark",
       {"\xEF\xBB\xBFk\nl\r\n", "m"},
       ";",
       "\"k\nl\";m\r\n;\r\n"},
      {"a single file's fields, with the separator chosen", {"a;b\nc\n"}, ";", "\"a;b\"\r\nc\r\n"},
      {"a UTF-16 output quotes the text, then converts it", {"a\n", utf16}, ",", utf16_out},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(JoinQuoted(c), c.expected) << c.name;
}

TEST(QuotedJoin, IsRefusedForASeparatorItCannotQuoteAroundBeforeAnythingChanges) {
  struct Case {
    std::optional<std::string> separator;
    const char* refusal;
  };
  // An empty or missing separator cannot divide fields; one holding a double quote, CR or LF is
  // refused as not plain.
  const Case cases[] = {
      {"", kQuotingNeedsSeparatorMessage},
      {std::nullopt, kQuotingNeedsSeparatorMessage},
      {"\"", kQuotingNeedsPlainSeparatorMessage},
      {"a\"b", kQuotingNeedsPlainSeparatorMessage},
      {"\r", kQuotingNeedsPlainSeparatorMessage},
      {"\n", kQuotingNeedsPlainSeparatorMessage},
      {"x\r\ny", kQuotingNeedsPlainSeparatorMessage},
      {"\"\"", kQuotingNeedsPlainSeparatorMessage},
  };
  for (const Case& c : cases) {
    const std::string name = c.separator ? "separator '" + *c.separator + "'" : "no separator";
    testing::TempDir dir;
    testing::TestWindow window;
    window.rows = {dir.Write("a", "a\n"), dir.Write("b", "b\n")};
    window.output_folder = dir.path();
    window.vertical = false;
    window.horizontal = true;
    window.separator = c.separator;
    window.options.quote_fields = true;
    // An old result that every refusal must leave in place.
    dir.Write("joined.txt", "old result");
    // Preview and Run refuse with the same text, and Run shows it as its only message.
    EXPECT_EQ(testing::RefusalText(PreviewJoin(window, window, 100).refusal), c.refusal) << name;
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kRefused) << name;
    EXPECT_EQ(window.messages, std::vector<std::string>{c.refusal}) << name;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "old result") << name;
    // Without quoting, the separator is text like any other.
    window.options.quote_fields = false;
    // The messages are cleared so that the next Run's are not mixed with the refusal's.
    window.messages.clear();
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << name;
    // A missing separator is joined as nothing, giving "ab".
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a" + c.separator.value_or("") + "b\r\n")
        << name;
    // Quoting is for side-by-side rows: a vertical join with it on is no reason to refuse.
    window.options.quote_fields = true;
    window.vertical = true;
    window.horizontal = false;
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone) << name;
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nb\r\n") << name;
  }
}

}  // namespace
}  // namespace weftline
