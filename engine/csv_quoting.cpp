#include "engine/csv_quoting.h"

#include <algorithm>

namespace weftline {

CsvQuoting::CsvQuoting(const std::vector<std::string>& separators) : stops_("\"\r\n") {
  for (const std::string& separator : separators) {
    if (separator.size() == 1) {
      if (stops_.find(separator[0]) == std::string::npos) stops_ += separator[0];
    } else if (!separator.empty() && std::find(long_separators_.begin(), long_separators_.end(),
                                               separator) == long_separators_.end()) {
      long_separators_.push_back(separator);
    }
  }
}

bool CsvQuoting::MeetsLongSeparator(std::string_view field) const {
  for (const std::string_view separator : long_separators_) {
    if (field.find(separator) != std::string_view::npos) return true;
    // A part of the separator at either edge of the field could join with the separator
    // written beside it: the field's end with a separator after it, its start with one before.
    for (std::size_t part = 1; part < separator.size() && part <= field.size(); ++part) {
      if (field.ends_with(separator.substr(0, part)) ||
          field.starts_with(separator.substr(separator.size() - part)))
        return true;
    }
  }
  return false;
}

std::string_view CsvQuoting::Quoted(std::string_view field) {
  quoted_.clear();
  quoted_.reserve(field.size() + 8);
  quoted_ += '"';
  for (const char c : field) {
    if (c == '"') quoted_ += '"';
    quoted_ += c;
  }
  quoted_ += '"';
  return quoted_;
}

bool SeparatorDefeatsQuoting(std::string_view separator) {
  return separator.find_first_of("\"\r\n") != std::string_view::npos;
}

}  // namespace weftline
