#pragma once

#include <cstddef>

namespace weftline {

// The line ends of a file read piece by piece, counted by the rule that cuts them.
class LineEndCounter {
 public:
  // Counts the ends in the next `size` bytes of the file.
  void Add(const char* data, std::size_t size) {
    if (size == 0) return;
    if (last_ == '\r' && data[0] == '\n') ++crlf_;
    Count(data, size);
    last_ = data[size - 1];
    bytes_ += size;
  }
  // As many lines as the kStream cut gives: an end of line each, CR LF counted once, and a
  // last line without one; an empty file has one empty line.
  std::size_t StreamLines() const {
    if (bytes_ == 0) return 1;
    const bool ends_with_break = last_ == '\r' || last_ == '\n';
    return lf_ + cr_ - crlf_ + (ends_with_break ? 0 : 1);
  }
  // As many lines as cutting at every CR LF gives.
  std::size_t CrLfLines() const { return crlf_ + 1; }

 private:
  // Adds the ends among the `n` bytes at `p`; a CR LF across two pieces is Add's.
  void Count(const char* p, std::size_t n);

  std::size_t lf_ = 0, cr_ = 0, crlf_ = 0, bytes_ = 0;
  char last_ = 0;
};

}  // namespace weftline
