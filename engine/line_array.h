#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace weftline {

// The lines of one text file without their terminators, indexed from 0, stored back to back
// in one buffer (8 bytes of bookkeeping a line).
class LineArray {
 public:
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return {text_.data() + begin, ends_[i] - begin};
  }
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }
  void Append(std::string_view line) {
    text_.append(line);
    ends_.push_back(text_.size());
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
};

}  // namespace weftline
