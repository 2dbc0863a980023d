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

bool CsvQuoting::HoldsLongSeparator(std::string_view field) const {
  for (const std::string& separator : long_separators_) {
    if (field.find(separator) != std::string_view::npos) return true;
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

}  // namespace weftline
