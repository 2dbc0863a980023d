// The file name matcher against a textbook matcher: a table over every pair of positions, so
// it is slow but plainly right. Input: the pattern, a NUL byte, the name.
#include <string>
#include <vector>

#include "common/codepage.h"
#include "folders/file_listing.h"
#include "fuzz/fuzz_check.h"

namespace {

// The characters of `text` with ASCII letters in lower case; a byte that is not valid UTF-8
// is a character of its own that equals no code point.
std::vector<char32_t> Characters(std::string_view text) {
  std::vector<char32_t> out;
  while (!text.empty()) {
    char32_t cp = 0;
    std::size_t n = weftline::DecodeUtf8(text, cp);
    if (n == 0) {
      cp = 0x110000 + static_cast<unsigned char>(text[0]);
      n = 1;
    }
    if (cp >= U'A' && cp <= U'Z') cp = cp - U'A' + U'a';
    out.push_back(cp);
    text.remove_prefix(n);
  }
  return out;
}

bool ReferenceMatch(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  const std::vector<char32_t> s = Characters(name);
  const std::vector<char32_t> p = Characters(pattern);
  // matches[i][j]: the name from character i on matches the pattern from character j on.
  std::vector<std::vector<bool>> matches(s.size() + 1, std::vector<bool>(p.size() + 1, false));
  matches[s.size()][p.size()] = true;
  for (std::size_t i = s.size() + 1; i-- > 0;) {
    for (std::size_t j = p.size(); j-- > 0;) {
      if (p[j] == U'*') {
        matches[i][j] = matches[i][j + 1] || (i < s.size() && matches[i + 1][j]);
      } else {
        matches[i][j] = i < s.size() && (p[j] == U'?' || p[j] == s[i]) && matches[i + 1][j + 1];
      }
    }
  }
  return matches[0][0];
}

std::string SwapAsciiCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Names and patterns are short; the reference's table grows with the square of the input.
  if (size > 2048) return 0;
  const std::string_view input = weftline::fuzz::AsText(data, size);
  const std::size_t nul = input.find('\0');
  const std::string_view pattern = input.substr(0, nul);
  const std::string_view name = nul == std::string_view::npos ? "" : input.substr(nul + 1);

  const bool match = weftline::MatchesPattern(name, pattern);
  FUZZ_CHECK(match == ReferenceMatch(name, pattern));
  // Letter case never matters, on either side.
  FUZZ_CHECK(weftline::MatchesPattern(SwapAsciiCase(name), pattern) == match);
  FUZZ_CHECK(weftline::MatchesPattern(name, SwapAsciiCase(pattern)) == match);
  // Every name matches itself, wildcards included, and the star alone matches every name.
  FUZZ_CHECK(weftline::MatchesPattern(name, name));
  FUZZ_CHECK(weftline::MatchesPattern(name, "*"));
  return 0;
}
