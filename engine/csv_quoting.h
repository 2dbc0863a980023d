#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace weftline {

// Makes the fields of side-by-side rows safe to read as CSV (RFC 4180): a field that holds a
// separator, a double quote, a CR or an LF is written in double quotes, each double quote in
// it doubled; any other field is written as it is, so rows of plain fields do not change. With
// a separator of several characters, a field is also quoted when it begins with the
// separator's end or ends with its start: "a-" before "--" would give "a---", where a reader
// finds the separator one place early.
class CsvQuoting {
 public:
  // Quotes for the separators `separators` (empty ones are no separators).
  explicit CsvQuoting(const std::vector<std::string>& separators);

  // `field` as a row holds it, quoted or as it is; valid until the next call.
  std::string_view operator()(std::string_view field) {
    if (field.find_first_of(stops_) == std::string_view::npos && !MeetsLongSeparator(field))
      return field;
    return Quoted(field);
  }

 private:
  bool MeetsLongSeparator(std::string_view field) const;
  std::string_view Quoted(std::string_view field);

  std::string stops_;                         // the characters that make a field quoted
  std::vector<std::string> long_separators_;  // separators of more than one character
  std::string quoted_;
};

// True when rows quoted for `separator` cannot be read back: it holds a double quote, a CR or
// an LF, which a reader takes for the start of a quoted field or the end of a row.
bool SeparatorDefeatsQuoting(std::string_view separator);

}  // namespace weftline
