// Text conversion: any bytes in any encoding offered decode to valid UTF-8, the same in pieces of
// any size as whole, and that text written in any writable encoding reads back without an
// invalid byte. Input: an encoding byte, a piece-size byte, an output-encoding byte, then the
// bytes of the file.
#include <span>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/encodings.h"
#include "engine/text_conversion.h"
#include "fuzz/fuzz_check.h"

namespace {

// The sizes the pieces take in turn: from 1 to 64 bytes, driven by `seed`.
class PieceSizes {
 public:
  explicit PieceSizes(std::uint8_t seed) : state_(seed * 2654435761u + 1) {}
  std::size_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return 1 + (state_ >> 16) % 64;
  }

 private:
  std::uint32_t state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::span<const weftline::Encoding> encodings = weftline::KnownEncodings();
  const weftline::Encoding& from = encodings[data[0] % encodings.size()];
  std::vector<const weftline::Encoding*> writable;
  for (const weftline::Encoding& encoding : encodings) {
    if (encoding.writable()) writable.push_back(&encoding);
  }
  const weftline::Encoding& to = *writable[data[2] % writable.size()];
  const std::string_view bytes = weftline::fuzz::AsText(data, size).substr(3);

  weftline::TextDecoder whole(from);
  std::string text;
  whole.Decode(bytes, text, true);
  FUZZ_CHECK(weftline::IsValidUtf8(text));
  FUZZ_CHECK(whole.invalid_bytes() <= bytes.size());

  weftline::TextDecoder pieces(from);
  std::string pieced;
  PieceSizes sizes(data[1]);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece = sizes.Next();
    pieces.Decode(bytes.substr(at, piece), pieced, false);
    at += piece;
  }
  pieces.Decode({}, pieced, true);
  FUZZ_CHECK(pieced == text);
  FUZZ_CHECK(pieces.invalid_bytes() == whole.invalid_bytes());

  weftline::TextEncoder encoder(to);
  std::string written;
  PieceSizes text_sizes(data[1] ^ 0x5a);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t piece = text_sizes.Next();
    encoder.Encode(std::string_view(text).substr(at, piece), written);
    at += piece;
  }
  encoder.Finish(written);
  weftline::TextDecoder reader(to);
  std::string read_back;
  reader.Decode(written, read_back, true);
  FUZZ_CHECK(reader.invalid_bytes() == 0);
  FUZZ_CHECK(weftline::IsValidUtf8(read_back));
  return 0;
}
