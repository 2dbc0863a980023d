#pragma once

#include <string_view>

namespace weftline {

// Compares two names as a person reads them: runs of digits by their value ("chapter2" before
// "chapter10", however many digits and leading zeros), ASCII letters regardless of case, every
// other byte by its value; names that read the same ("a01" and "a1", "Notes" and "notes") are
// then told apart by their bytes, so only identical names compare equal. The same result on
// every locale. Negative when `a` comes first, zero when equal, positive when `b` comes first.
int CompareNaturally(std::string_view a, std::string_view b);

// True when `a` comes before `b` in that order: a strict total order for sorting names.
inline bool NaturallyBefore(std::string_view a, std::string_view b) {
  return CompareNaturally(a, b) < 0;
}

}  // namespace weftline
