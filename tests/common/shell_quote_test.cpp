#include "common/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

TEST(ShellQuoted, QuotesOnlyNamesThatWouldSteerOrGarbleATerminal) {
  const struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      // Names a terminal shows as they are stay exactly so, quotes and blanks included.
      {"notes.txt", "notes.txt"},
      {"", ""},
      {"it's a \"file\" $HOME *.txt", "it's a \"file\" $HOME *.txt"},
      {"back\\slash", "back\\slash"},
      {"Grüße – 日本 😀", "Grüße – 日本 😀"},
      {"\u00a0nbsp", "\u00a0nbsp"},  // U+00A0 is past the C1 controls
      // Controls with a short escape.
      {"a\nb", "$'a\\nb'"},
      {"\a\b\t\n\v\f\r", "$'\\a\\b\\t\\n\\v\\f\\r'"},
      // A title-setting sequence: ESC in octal, the rest as it is.
      {"\033]0;x\a", "$'\\033]0;x\\a'"},
      {"red\033[31m", "$'red\\033[31m'"},
      {std::string("nul\0x", 5), "$'nul\\000x'"},
      {"\x01\x1f", "$'\\001\\037'"},
      // DEL, and a C1 control shown as its two UTF-8 bytes.
      {"del\x7f", "$'del\\177'"},
      {"csi\xc2\x9b"
       "2J",
       "$'csi\\302\\2332J'"},
      {"\xc2\x80\xc2\x9f", "$'\\302\\200\\302\\237'"},
      // Bytes that are not UTF-8: a legacy code page, a cut sequence, an encoded surrogate.
      {"caf\xe9", "$'caf\\351'"},
      {"cut\xe6\x97", "$'cut\\346\\227'"},
      {"\xed\xa0\x80", "$'\\355\\240\\200'"},
      {"\xff", "$'\\377'"},
      // Inside the quoting the quote and the backslash are escaped; other characters stay.
      {"it's\n", "$'it\\'s\\n'"},
      {"a\\b\n", "$'a\\\\b\\n'"},
      {"ü\t$x \"y\"", "$'ü\\t$x \"y\"'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShellQuoted(c.name), c.shown) << ::testing::PrintToString(c.name);
    EXPECT_EQ(NeedsShellQuoting(c.name), c.shown != c.name) << ::testing::PrintToString(c.name);
  }
}

// What bash makes of `word` written on a command line of a script.
std::string AsBashReadsIt(const std::string& word) {
  testing::TempDir dir;
  const std::string script = dir.Write("script.sh", "printf '%s' " + word + " > \"$1\"\n");
  const std::string out = dir / "out";
  EXPECT_EQ(std::system(("bash " + script + " " + out).c_str()), 0);
  return testing::ReadBytes(out);
}

TEST(ShellQuoted, AShellReadsTheQuotedNameBackAsTheSameBytes) {
  // Every byte but NUL (which no file name holds), also digits right after an octal escape.
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::string names[] = {every_byte,
                               "\0337x\x7f"
                               "1'\\'\n9",
                               "ü\xc2\x85\xe9"};
  for (const std::string& name : names) {
    const std::string quoted = ShellQuoted(name);
    ASSERT_EQ(quoted.substr(0, 2), "$'");
    EXPECT_EQ(AsBashReadsIt(quoted), name) << quoted;
  }
}

}  // namespace
}  // namespace weftline
