// The decoder of compressed inputs against itself: whatever bytes it is given, it ends, or fails
// with a reason that says the input is truncated or damaged, never otherwise; and it gives the
// same text (up to the damage), and the same failure, however its input and its output are cut
// into reads.
// Input: the first byte chooses the format (its value modulo 4) and the size of the small reads
// (its value divided by 4, plus 1); the rest are the compressed bytes.
#include <algorithm>
#include <optional>
#include <string>

#include "common/failure.h"
#include "engine/decompress.h"
#include "fuzz/fuzz_check.h"

namespace {

using weftline::Compression;

struct Outcome {
  std::string text;
  std::optional<std::string> failure;
};

// The text that `input` decompresses to as `format`, read `piece` compressed bytes and `take`
// decompressed bytes at a time.
Outcome Decode(Compression format, std::string_view input, std::size_t piece, std::size_t take) {
  Outcome outcome;
  std::size_t at = 0;
  try {
    weftline::Decompressor decoder(format, [&](char* data, std::size_t size) {
      const std::size_t n = std::min({size, piece, input.size() - at});
      std::copy_n(input.data() + at, n, data);
      at += n;
      return n;
    });
    std::string buffer(take, '\0');
    while (const std::size_t n = decoder.Read(buffer.data(), buffer.size())) {
      outcome.text.append(buffer, 0, n);
      // A bomb's output is no interest here: the first few megabytes show the property.
      if (outcome.text.size() > (8 << 20)) return outcome;
    }
  } catch (const weftline::Failure& failure) {
    outcome.failure = failure.reason();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr Compression kFormats[] = {Compression::kGzip, Compression::kBzip2, Compression::kXz,
                                      Compression::kZstd};
  const Compression format = kFormats[data[0] % 4];
  const std::size_t small = data[0] / 4 + 1;
  const std::string_view input = weftline::fuzz::AsText(data + 1, size - 1);
  const std::string name(weftline::CompressionName(format));

  const Outcome whole = Decode(format, input, 1 << 20, 1 << 20);
  if (whole.failure) {
    // Bytes after a whole member are named as such; a decoder past its memory says what it
    // needs.
    FUZZ_CHECK(*whole.failure == "truncated " + name + " input" ||
               whole.failure->starts_with("damaged " + name + " input: ") ||
               *whole.failure == weftline::kDataAfterEnd ||
               (whole.failure->starts_with("needs ") &&
                whole.failure->ends_with(" MiB of memory to decompress; decompress it first")));
  }
  if (whole.text.size() > (8 << 20)) return 0;
  const Outcome cut = Decode(format, input, small, small * 7 + 3);
  FUZZ_CHECK(cut.failure.has_value() == whole.failure.has_value());
  if (!whole.failure) {
    FUZZ_CHECK(cut.text == whole.text);
  } else {
    // Truncated either way, or damaged either way, though the library may see the damage
    // through another of its checks.
    FUZZ_CHECK(cut.failure->starts_with("truncated") == whole.failure->starts_with("truncated"));
    // How much of a damaged member comes out before its check fails is the library's too: zstd
    // gives a block it decodes into a large read with the failure, and not before. One text is
    // the start of the other, all the same.
    const std::string& shorter = cut.text.size() < whole.text.size() ? cut.text : whole.text;
    const std::string& longer = cut.text.size() < whole.text.size() ? whole.text : cut.text;
    FUZZ_CHECK(longer.starts_with(shorter));
  }
  return 0;
}
