/*
 * Sizes the read buffer of a text read back from the spill file, and tells how many lines of a
 * text cut short at damage are whole, judged by its last bytes read back.
 */
#include "engine/spilled_lines.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/text_marks.h"

namespace weftline {

std::size_t SpilledShare(std::uint64_t size, std::size_t share) {
  // Example: a 1,000,000-byte text gives 62,500; a 100-byte text gets 116, its size plus 16, under
  // the 4096 floor.
  const std::uint64_t part = std::max<std::uint64_t>(4096, size / 16);
  return static_cast<std::size_t>(std::min<std::uint64_t>({part, share, size + 16}));
}

std::size_t WholeLines(const SpillFile& spill, const SpilledText& text, LineCut cut,
                       std::size_t lines) {
  if (text.size == 0) return 0;
  switch (cut) {
    case LineCut::kCrLf:
      // After the last CR LF comes a line cut short, or an empty one that no line end closed.
      return lines - 1;
    case LineCut::kStream: {
      const std::string last = spill.BytesOf(text, text.size - 1, 1);
      return last == "\n" || last == "\r" ? lines : lines - 1;
    }
    case LineCut::kDecoded: {
      const std::optional<UnicodeMark> mark = UnicodeMarkOf(spill.BytesOf(text, 0, 4));
      if (!mark) return lines - 1;
      const std::uint64_t unit = mark->utf32 ? 4 : 2;
      const std::uint64_t units = text.size - mark->size;
      if (units == 0) return 0;
      if (units % unit != 0) return lines - 1;
      const std::string last = spill.BytesOf(text, text.size - unit, unit);
      // The line end's byte is last in a big-endian unit, first in a little-endian one; its other
      // bytes must all be zero.
      const char low = mark->big_endian ? last.back() : last.front();
      const bool only_low =
          std::count(last.begin(), last.end(), '\0') == static_cast<long>(unit - 1);
      return only_low && (low == '\n' || low == '\r') ? lines : lines - 1;
    }
  }
  return lines;
}

}  // namespace weftline
