#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/line_reader.h"
#include "engine/mapped_vector.h"

namespace weftline {

// The lines of one text file without their terminators, indexed from 0; never empty. The
// file's text is kept whole and each line costs 8 bytes of bookkeeping.
class LineArray {
 public:
  // The lines of `text` from byte `skip` on, cut by a LineReader with `cut` (kStream or
  // kCrLf): an empty text gives one empty line.
  static LineArray Cut(MappedVector<char> text, LineCut cut, std::size_t skip = 0);
  // A copy of `text`, cut the same way.
  static LineArray CopyFrom(std::string_view text, LineCut cut);

  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? skip_ : NextStart(ends_[i - 1]);
    return {text_.data() + begin, (ends_[i] & kEndMask) - begin};
  }

 private:
  // Each line's end holds the length of its terminator in its top two bits.
  static constexpr int kTerminatorShift = 62;
  static constexpr std::size_t kEndMask = (std::size_t{1} << kTerminatorShift) - 1;
  // Where the line after the one with `end` starts.
  static std::size_t NextStart(std::size_t end) {
    return (end & kEndMask) + (end >> kTerminatorShift);
  }

  MappedVector<char> text_;
  MappedVector<std::size_t> ends_;  // where each line's content ends, with its terminator
  std::size_t skip_ = 0;
};

}  // namespace weftline
