#include "folders/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace weftline {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(FoldersNaturalOrder, ComparesDigitRunsByValueAndLettersWithoutCase) {
  const std::string nines(30, '9');
  const std::string big = "1" + std::string(30, '0');
  const struct {
    std::string a, b;
    int order;  // -1: a first, 0: equal, 1: b first
  } cases[] = {
      {"chapter2", "chapter10", -1},
      {"2", "10", -1},
      {"a10", "a9b", 1},
      {"Chapter2", "chapter10", -1},
      {"a", "B", -1},
      {"apple", "Banana", -1},
      // Names that read the same are told apart by their bytes, so only equal texts are equal.
      {"File", "file", -1},
      {"a01", "a1", -1},
      {"x9", "x009", 1},
      {"0", "00", -1},
      // Later text decides before leading zeros do.
      {"a1b", "a01c", -1},
      // Runs far beyond any integer type: by length without leading zeros, then digit by digit.
      {"v" + nines, "v" + big, -1},
      {"v" + std::string(40, '0') + "7", "v8", -1},
      {"v12345678901234567890123", "v12345678901234567890124", -1},
      // A digit against another byte compares as that byte.
      {"file.txt", "file1.txt", -1},
      {"notes 2", "notes10", -1},
      {"1", "a", -1},
      {"z", "1", 1},
      {"a_b", "aB", -1},
      // A name before every longer name it begins.
      {"", "a", -1},
      {"chapter", "chapter1", -1},
      {"same", "same", 0},
      {"", "", 0},
      // Only ASCII letters fold: "\xC3\xA9" (e acute) and "\xC3\x89" (E acute) stay apart.
      {"\xC3\xA9"
       "a",
       "\xC3\x89"
       "b",
       1},
      {"zeta", "\xC3\xA9tude", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareNaturally(c.a, c.b)), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareNaturally(c.b, c.a)), -c.order) << c.b << " / " << c.a;
    EXPECT_EQ(NaturallyBefore(c.a, c.b), c.order < 0) << c.a << " / " << c.b;
  }
}

TEST(FoldersNaturalOrder, SortsANumberedMixedCaseListTheSameFromAnyStart) {
  const std::vector<std::string> expected = {
      "appendix.txt", "chapter.txt",   "CHAPTER1.txt", "chapter01.txt",
      "chapter1.txt", "chapter1b.txt", "Chapter2.txt", "chapter10.txt",
      "notes 2.txt",  "notes10.txt",   "Zeta.txt",     "zeta.txt",
  };
  // Every pair in order: the order holds across the whole list, not only next to each other.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    for (std::size_t j = i + 1; j < expected.size(); ++j) {
      EXPECT_LT(CompareNaturally(expected[i], expected[j]), 0)
          << expected[i] << " / " << expected[j];
    }
  }
  for (std::size_t shift = 0; shift < expected.size(); ++shift) {
    std::vector<std::string> start = expected;
    std::reverse(start.begin(), start.end());
    std::rotate(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(shift), start.end());
    std::sort(start.begin(), start.end(),
              [](const std::string& a, const std::string& b) { return NaturallyBefore(a, b); });
    EXPECT_EQ(start, expected) << "rotation " << shift;
  }
}

}  // namespace
}  // namespace weftline
