#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "engine/row_bytes.h"

namespace weftline {

// Rows for UTF-16 output: each piece, a field, a separator or a line end, is converted on its
// own, so that the bytes of neighbouring files never form one character. A long field is
// converted a stretch at a time. For a preview, whose rows are kept as text, each piece comes
// back from UTF-16 as the text that the output would show.
class Utf16RowBytes {
 public:
  Utf16RowBytes(std::size_t capacity, RowOutput* output, bool as_text)
      : bytes_(capacity, output), as_text_(as_text) {}

  void Append(std::string_view piece) {
    while (piece.size() > kStretch) {
      // A stretch never ends inside a character: it ends before the lead byte of a sequence
      // that would reach past it.
      std::size_t cut = kStretch;
      for (std::size_t at = cut - 1; at >= kStretch - 3; --at) {
        const auto b = static_cast<unsigned char>(piece[at]);
        if ((b & 0xC0) == 0x80) continue;
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (at + length > cut) cut = at;
        break;
      }
      Convert(piece.substr(0, cut));
      piece.remove_prefix(cut);
    }
    Convert(piece);
  }
  void AppendSeparator(std::string_view separator) {
    const std::size_t start = bytes_.size();
    Append(separator);
    if (as_text_) bytes_.MarkSeparator(start);
  }
  std::vector<std::pair<std::size_t, std::size_t>> TakeSeparators() {
    return bytes_.TakeSeparators();
  }
  void AppendLineEnd(std::string_view end) { Append(end); }
  void StartRow() { bytes_.StartRow(); }
  void DropRow() { bytes_.DropRow(); }
  std::string_view view() const { return bytes_.view(); }
  std::size_t size() const { return bytes_.size(); }
  void clear() { bytes_.clear(); }

 private:
  // A stretch of a long field: its UTF-16 fits in the output's buffer.
  static constexpr std::size_t kStretch = 64 * 1024;

  void Convert(std::string_view piece) {
    units_.clear();
    AppendUtf16Le(units_, piece);
    bytes_.Append(as_text_ ? Utf16ToUtf8(units_, false) : units_);
  }

  RowBytes bytes_;
  bool as_text_;
  std::string units_;
};

}  // namespace weftline
