#include "engine/csv_quoting.h"

#include <gtest/gtest.h>

#include <string>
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
  };
  for (const auto& c : cases) {
    CsvQuoting quoting(c.separators);
    EXPECT_EQ(quoting(c.field), c.written) << c.field;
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
  const JoinPreview preview = PreviewJoin(window, 100);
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
  if (!out.starts_with("\xFF\xFE")) EXPECT_EQ(previewed, out) << c.name;
  return out;
}

TEST(QuotedJoin, WritesFieldsThatHoldASeparatorOrQuoteInQuotesAndAlignsColumns) {
  std::string utf16 = "\xFF\xFE";
  AppendUtf16Le(utf16, "x,y\r\n");
  std::string utf16_out = "\xFF\xFE";
  AppendUtf16Le(utf16_out, "a,\"x,y\"\r\n");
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

TEST(QuotedJoin, IsRefusedWithoutASeparatorBeforeAnythingChanges) {
  for (const std::optional<std::string>& separator :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    testing::TempDir dir;
    testing::TestWindow window;
    window.rows = {dir.Write("a", "a\n"), dir.Write("b", "b\n")};
    window.output_folder = dir.path();
    window.vertical = false;
    window.horizontal = true;
    window.separator = separator;
    window.options.quote_fields = true;
    dir.Write("joined.txt", "old result");
    EXPECT_EQ(PreviewJoin(window, 100).refusal, kQuotingNeedsSeparatorMessage);
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kRefused);
    EXPECT_EQ(window.messages, std::vector<std::string>{"Quoting needs a separator"});
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "old result");
    // Quoting is for side-by-side rows: a vertical join with it on is no reason to refuse.
    window.vertical = true;
    window.horizontal = false;
    window.messages.clear();
    EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
    EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nb\r\n");
  }
}

}  // namespace
}  // namespace weftline
