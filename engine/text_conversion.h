#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/encodings.h"
#include "host/encoding_notes.h"

// Text in the encodings of common/encodings.h, to UTF-8 and back, a piece at a time, through
// the system's iconv. Nothing is dropped or approximated in silence: a byte that cannot be read
// becomes U+FFFD, a character that cannot be written "?", and both are counted.
namespace weftline {

// How much of a file's start detection looks at.
inline constexpr std::size_t kDetectionSampleSize = 64 * 1024;

// Decodes the text of one file from `encoding` to UTF-8, piece by piece: a character cut by
// the end of a piece is completed by the next, and a stateful encoding's shifts (ISO-2022-JP)
// carry over, so a file read in pieces of any size decodes as it would whole.
class TextDecoder {
 public:
  // Throws a Failure when the system cannot convert from the encoding.
  explicit TextDecoder(const Encoding& encoding);
  TextDecoder(TextDecoder&&) noexcept;
  TextDecoder& operator=(TextDecoder&&) noexcept;
  ~TextDecoder();

  // Appends the UTF-8 text of `bytes` to `out`. Bytes that begin a character the piece cuts off
  // wait for the next call; with `last`, no more come, and they are invalid. Each invalid byte
  // becomes one U+FFFD and is counted.
  void Decode(std::string_view bytes, std::string& out, bool last);
  // The bytes that could not be read so far.
  std::uint64_t invalid_bytes() const { return invalid_bytes_; }
  const Encoding& encoding() const { return *encoding_; }

 private:
  struct State;
  const Encoding* encoding_;
  std::unique_ptr<State> state_;
  std::uint64_t invalid_bytes_ = 0;
};

// Encodes UTF-8 text into `encoding` (a writable one) for the output.
class TextEncoder {
 public:
  // Throws a Failure when the system cannot convert to the encoding.
  explicit TextEncoder(const Encoding& encoding);
  TextEncoder(TextEncoder&&) noexcept;
  TextEncoder& operator=(TextEncoder&&) noexcept;
  ~TextEncoder();

  // Appends `utf8` in the encoding to `out` (the mark is the caller's: Encoding::output_mark).
  // Each character the encoding cannot hold becomes "?" and is counted; a byte that is not
  // valid UTF-8 counts as such a character. A character cut at the end of `utf8` waits for
  // the next call.
  void Encode(std::string_view utf8, std::string& out);
  // Appends what ends the text: a stateful encoding's return to its initial shift state, and
  // "?" for a character left cut at the end.
  void Finish(std::string& out);
  // The characters written as "?" so far.
  std::uint64_t unwritable_characters() const { return unwritable_; }
  const Encoding& encoding() const { return *encoding_; }

 private:
  struct State;
  const Encoding* encoding_;
  std::unique_ptr<State> state_;
  std::uint64_t unwritable_ = 0;
};

// What detection found for a file without a mark.
struct Detection {
  const Encoding* encoding = nullptr;
  // kValidUtf8, kDetected or kFallback.
  EncodingDecision decision = EncodingDecision::kFallback;
};

// The encoding of a file without a mark whose first bytes are `sample` (at most
// kDetectionSampleSize of them; `whole` when they are the whole file): UTF-8 when the sample is
// valid UTF-8 (a character cut at its end allowed unless `whole`); else the encoding detected,
// when it is one of KnownEncodings or a superset of one and the whole sample decodes in it;
// else `fallback`.
Detection DetectEncoding(std::string_view sample, bool whole, const Encoding& fallback);

}  // namespace weftline
