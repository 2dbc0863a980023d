#include "folders/natural_order.h"

#include <cstddef>

namespace weftline {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char FoldCase(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// The run of digits that starts at `at`, without its leading zeros; `at` moves past the run.
std::string_view DigitRun(std::string_view text, std::size_t& at) {
  while (at < text.size() && text[at] == '0') ++at;
  const std::size_t first = at;
  while (at < text.size() && IsDigit(static_cast<unsigned char>(text[at]))) ++at;
  return text.substr(first, at - first);
}

// The reading order alone: zero for names that read the same.
int CompareAsRead(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (IsDigit(ca) && IsDigit(cb)) {
      // Values are compared as digit texts, never converted: a run of any length fits. Without
      // leading zeros the shorter run is the smaller value, and runs of one length compare
      // digit by digit.
      const std::string_view da = DigitRun(a, i);
      const std::string_view db = DigitRun(b, j);
      if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
      if (const int c = da.compare(db); c != 0) return Sign(c);
      continue;
    }
    // A digit against any other byte compares as that byte: digit runs sit together between
    // "/" and ":", whatever their value, which keeps the order consistent.
    const unsigned char fa = FoldCase(ca);
    const unsigned char fb = FoldCase(cb);
    if (fa != fb) return fa < fb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

int CompareNaturally(std::string_view a, std::string_view b) {
  if (const int c = CompareAsRead(a, b); c != 0) return c;
  return Sign(a.compare(b));
}

}  // namespace weftline
