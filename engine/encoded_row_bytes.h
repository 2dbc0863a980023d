#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/encodings.h"
#include "engine/row_bytes.h"
#include "engine/text_conversion.h"

namespace weftline {

// Rows for output in a chosen encoding, made from UTF-8 text: each piece is encoded as it comes,
// a long one a stretch at a time, and the characters the encoding cannot hold, written as "?",
// are counted for the file whose field held them. For a preview, whose rows are kept as text,
// each piece comes back from the encoding as the text that the output would show.
class EncodedRowBytes {
 public:
  // `unwritable` has a count for every file, by its place among the columns.
  EncodedRowBytes(std::size_t capacity, RowOutput* output, bool as_text, const Encoding& encoding,
                  std::vector<std::uint64_t>& unwritable)
      : bytes_(capacity, output), encoder_(encoding), unwritable_(unwritable) {
    if (as_text) back_.emplace_back(encoding);
  }

  // The pieces appended from now on are the field of column `k`.
  void StartField(std::size_t k) { field_ = k; }
  void Append(std::string_view piece) {
    // The encoder completes a character cut by a stretch's end with the next stretch.
    while (piece.size() > kStretch) {
      Convert(piece.substr(0, kStretch));
      piece.remove_prefix(kStretch);
    }
    Convert(piece);
  }
  void AppendSeparator(std::string_view separator) {
    field_ = kNoField;
    const std::size_t start = bytes_.size();
    Append(separator);
    if (!back_.empty()) bytes_.MarkSeparator(start);
  }
  std::vector<std::pair<std::size_t, std::size_t>> TakeSeparators() {
    return bytes_.TakeSeparators();
  }
  void AppendLineEnd(std::string_view end) {
    field_ = kNoField;
    Append(end);
  }
  // Appends what ends the text: a stateful encoding's return to its initial state.
  void Finish() {
    encoded_.clear();
    encoder_.Finish(encoded_);
    bytes_.Append(encoded_);
  }
  void StartRow() { bytes_.StartRow(); }
  void DropRow() { bytes_.DropRow(); }
  std::string_view view() const { return bytes_.view(); }
  std::size_t size() const { return bytes_.size(); }
  void clear() { bytes_.clear(); }

 private:
  // A stretch of a long field: its encoded bytes fit in the output's buffer.
  static constexpr std::size_t kStretch = 64 * 1024;
  static constexpr std::size_t kNoField = std::numeric_limits<std::size_t>::max();

  void Convert(std::string_view piece) {
    encoded_.clear();
    const std::uint64_t before = encoder_.unwritable_characters();
    encoder_.Encode(piece, encoded_);
    if (field_ < unwritable_.size())
      unwritable_[field_] += encoder_.unwritable_characters() - before;
    if (back_.empty()) return bytes_.Append(encoded_);
    text_.clear();
    back_.front().Decode(encoded_, text_, false);
    bytes_.Append(text_);
  }

  RowBytes bytes_;
  TextEncoder encoder_;
  std::vector<TextDecoder> back_;  // a preview's: the encoding read back
  std::vector<std::uint64_t>& unwritable_;
  std::size_t field_ = kNoField;
  std::string encoded_;
  std::string text_;
};

}  // namespace weftline
