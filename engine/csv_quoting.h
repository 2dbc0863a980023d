#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace weftline {

// Makes the fields of side-by-side rows safe to read as CSV (RFC 4180): a field that holds a
// separator, a double quote, a CR or an LF is written in double quotes, each double quote in
// it doubled; any other field is written as it is, so rows of plain fields do not change.
class CsvQuoting {
 public:
  // Quotes for the separators `separators` (empty ones are no separators).
  explicit CsvQuoting(const std::vector<std::string>& separators);

  // `field` as a row holds it, quoted or as it is; valid until the next call.
  std::string_view operator()(std::string_view field) {
    if (field.find_first_of(stops_) == std::string_view::npos && !HoldsLongSeparator(field))
      return field;
    return Quoted(field);
  }

 private:
  bool HoldsLongSeparator(std::string_view field) const;
  std::string_view Quoted(std::string_view field);

  std::string stops_;                         // the characters that make a field quoted
  std::vector<std::string> long_separators_;  // separators of more than one character
  std::string quoted_;
};

}  // namespace weftline
