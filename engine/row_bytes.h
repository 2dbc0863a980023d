#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file_handle.h"
#include "engine/join_output.h"
#include "engine/line_writer.h"

namespace weftline {

// The output as the rows reach it: opened, in the encoding chosen, by the first bytes handed
// over, which are already in that encoding.
class RowOutput {
 public:
  RowOutput(JoinOutput& output, bool unicode) : output_(output), unicode_(unicode) {}

  void Write(std::string_view bytes) { Stream().WriteEncoded(bytes); }
  // Where the next byte handed over will lie in the output.
  std::uint64_t Position() {
    Stream();
    return output_.Position();
  }
  // Takes everything from `position` on back out of the output.
  void CutBackTo(std::uint64_t position) { output_.CutBackTo(position); }

 private:
  LineWriter& Stream() {
    if (!output_.is_open()) output_.Open(unicode_);
    return output_.writer();
  }

  JoinOutput& output_;
  bool unicode_;
};

// Rows gathered for the output, handed to it in one piece. A row has a few short pieces per
// file, so appending one is a size check and a copy, inline, into bytes that are reused. A row
// that outgrows them goes to the output as it comes, a long field straight from where its file
// was read, so that no line is held twice.
class RowBytes {
 public:
  // Rows that outgrow `capacity` go to `output`; without one (a preview's), the bytes grow.
  RowBytes(std::size_t capacity, RowOutput* output)
      : data_(std::make_unique_for_overwrite<char[]>(capacity)),
        capacity_(capacity),
        output_(output) {}

  __attribute__((always_inline)) void Append(std::string_view piece) {
    const std::size_t n = piece.size();
    if (n > capacity_ - size_) return AppendLong(piece);
    char* to = data_.get() + size_;
    const char* from = piece.data();
    size_ += n;
    // Fields and separators are mostly short: two overlapping copies of a fixed size cover
    // one, inline, where a library call would cost more than the copy itself. An empty field
    // copies nothing: it may have no bytes to point at.
    if (n == 1) {
      *to = *from;
    } else if (n >= 32 && n <= 64) {
      CopyOverlapping<32>(to, from, n);
    } else if (n >= 16 && n < 32) {
      CopyOverlapping<16>(to, from, n);
    } else if (n >= 8 && n < 16) {
      CopyOverlapping<8>(to, from, n);
    } else if (n >= 4 && n < 8) {
      CopyOverlapping<4>(to, from, n);
    } else if (n >= 2 && n < 4) {
      CopyOverlapping<2>(to, from, n);
    } else if (n > 64) {
      std::memcpy(to, from, n);
    }
  }
  // Appends a separator; a preview's rows keep where it stands.
  __attribute__((always_inline)) void AppendSeparator(std::string_view separator) {
    const std::size_t start = size_;
    Append(separator);
    if (output_ == nullptr) MarkSeparator(start);
  }
  // Keeps that the bytes from `start` to the end are a separator, in a preview's rows.
  void MarkSeparator(std::size_t start) {
    if (size_ > start) separators_.emplace_back(start, size_ - start);
  }
  // Where the separators of a preview's row stand.
  std::vector<std::pair<std::size_t, std::size_t>> TakeSeparators() {
    return std::exchange(separators_, {});
  }
  // Appends the line end `end`, of one or two bytes.
  __attribute__((always_inline)) void AppendLineEnd(std::string_view end) {
    const std::size_t n = end.size();
    if (n > capacity_ - size_) return AppendLong(end);
    char* to = data_.get() + size_;
    size_ += n;
    to[0] = end[0];
    to[n - 1] = end[n - 1];
  }
  // Marks where the next row begins.
  void StartRow() {
    row_start_ = size_;
    row_handed_over_ = false;
  }
  // Takes the row begun back out, also what of it went to the output already.
  void DropRow() {
    separators_.clear();
    if (!row_handed_over_) {
      size_ = row_start_;
      return;
    }
    output_->CutBackTo(row_at_);
    size_ = row_start_ = 0;
    row_handed_over_ = false;
  }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() {
    size_ = row_start_ = 0;
    separators_.clear();
  }

 private:
  // Copies the `n` bytes at `from`, kPart <= n <= 2 * kPart, as the first and the last kPart.
  template <std::size_t kPart>
  __attribute__((always_inline)) static void CopyOverlapping(char* to, const char* from,
                                                             std::size_t n) {
    char first[kPart];
    char last[kPart];
    std::memcpy(first, from, kPart);
    std::memcpy(last, from + n - kPart, kPart);
    std::memcpy(to, first, kPart);
    std::memcpy(to + n - kPart, last, kPart);
  }
  // Append for a piece that does not fit after the bytes held.
  __attribute__((noinline)) void AppendLong(std::string_view piece) {
    const std::size_t n = piece.size();
    if (output_ == nullptr) {
      const std::size_t capacity = std::max(capacity_ * 2, size_ + n);
      auto data = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(data.get(), data_.get(), size_);
      data_ = std::move(data);
      capacity_ = capacity;
    } else {
      // Everything held goes first, the start of this row included, which a dropped row then
      // takes back out of the output.
      if (!row_handed_over_) {
        row_at_ = output_->Position() + row_start_;
        row_handed_over_ = true;
      }
      output_->Write(view());
      size_ = row_start_ = 0;
      if (n > capacity_) return output_->Write(piece);
    }
    std::memcpy(data_.get() + size_, piece.data(), n);
    size_ += n;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  RowOutput* output_ = nullptr;
  std::size_t row_start_ = 0;
  bool row_handed_over_ = false;  // part of the row begun is in the output
  std::uint64_t row_at_ = 0;      // where it starts there
  std::vector<std::pair<std::size_t, std::size_t>> separators_;  // a preview's
};

// Rows are handed to the output once they fill this much: a piece this large goes to the file
// in one write, not copied through the output's own buffer, which has the same size.
constexpr std::size_t kRowBytes = kFileBufferSize;

}  // namespace weftline
