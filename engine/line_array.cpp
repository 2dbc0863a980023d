/*
 * Cuts a text into lines once, packing each line's content end and terminator length into one
 * word; CopyFrom first copies a view into owned storage.
 */
#include "engine/line_array.h"

#include <cstring>
#include <optional>

namespace weftline {

LineArray LineArray::Cut(MappedVector<char> text, LineCut cut, std::size_t skip) {
  LineArray lines;
  lines.skip_ = skip;
  if (text.size() <= skip) {
    // The one empty line of an empty text.
    lines.ends_.push_back(skip);
    lines.text_ = std::move(text);
    return lines;
  }
  const char* const base = text.data();
  LineReader reader = LineReader::Over({base + skip, text.size() - skip}, cut);
  // A line's terminator is known once the next line starts.
  std::size_t last_end = 0;
  bool any = false;
  while (const std::optional<std::string_view> line = reader.Next()) {
    const auto begin = static_cast<std::size_t>(line->data() - base);
    if (any)
      lines.ends_[lines.ends_.size() - 1] = last_end | (begin - last_end) << kTerminatorShift;
    last_end = begin + line->size();
    lines.ends_.push_back(last_end);
    any = true;
  }
  lines.text_ = std::move(text);
  return lines;
}

LineArray LineArray::CopyFrom(std::string_view text, LineCut cut) {
  MappedVector<char> copy;
  copy.resize(text.size());
  if (!text.empty()) std::memcpy(copy.data(), text.data(), text.size());
  return Cut(std::move(copy), cut);
}

}  // namespace weftline
