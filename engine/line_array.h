#pragma once

#include <cstddef>
#include <string_view>

#include "engine/mapped_vector.h"

namespace weftline {

// The lines of one text file without their terminators, indexed from 0; never empty. The
// file's text is kept whole and each line costs 8 bytes of bookkeeping.
class LineArray {
 public:
  // The lines of `text` from byte `skip` on, as a text stream reads them: a line ends at CR
  // LF, LF or CR; a final terminator adds no line; an empty text gives one empty line.
  static LineArray FromStream(MappedVector<char> text, std::size_t skip = 0);
  // The lines of `text` from byte `skip` on, cut at every CR LF pair only; a text ending
  // with CR LF gives a last, empty line; an empty text gives one empty line.
  static LineArray FromCrLf(MappedVector<char> text, std::size_t skip = 0);
  // A copy of `text`, cut as FromStream or FromCrLf does.
  static LineArray CopyFrom(std::string_view text, bool crlf_only);

  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? skip_ : NextStart(ends_[i - 1]);
    return {text_.data() + begin, ends_[i] - begin};
  }

 private:
  // Where the line after the one ending at `end` starts.
  std::size_t NextStart(std::size_t end) const {
    if (crlf_only_) return end + 2;
    return end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
  }

  MappedVector<char> text_;
  MappedVector<std::size_t> ends_;  // where each line's content ends
  std::size_t skip_ = 0;
  bool crlf_only_ = false;
};

}  // namespace weftline
