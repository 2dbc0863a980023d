#include "engine/decompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "common/failure.h"
#include "tests/support/compressed.h"

namespace weftline {
namespace {

using testing::Compressed;

constexpr Compression kFormats[] = {Compression::kGzip, Compression::kBzip2, Compression::kXz,
                                    Compression::kZstd};

// Lines of varied length and content, longer than the decoders' input buffer once compressed
// so that every read path (refills, members ending inside a read) is taken.
std::string SomeLines(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < bytes) {
    const std::size_t length = random() % 120;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(' ' + random() % 95);
    text += random() % 4 == 0 ? "\n" : "\r\n";
  }
  return text;
}

// The decompressed bytes of `compressed`, handed to the decoder `piece` bytes a read and taken
// from it `take` bytes a read; a failure ends the reading, and its reason goes to `reason`.
std::string Decompress(Compression format, const std::string& compressed, std::size_t piece,
                       std::size_t take, std::string* reason = nullptr) {
  // The first bytes were read already to tell the format, as a reader does.
  const std::string_view first(compressed.data(),
                               std::min(compressed.size(), kCompressionMagicSize));
  std::size_t at = first.size();
  Decompressor decoder(
      format,
      [&](char* data, std::size_t size) {
        const std::size_t n = std::min({size, piece, compressed.size() - at});
        std::copy_n(compressed.data() + at, n, data);
        at += n;
        return n;
      },
      first);
  std::string out;
  std::string buffer(take, '\0');
  try {
    while (const std::size_t n = decoder.Read(buffer.data(), buffer.size()))
      out.append(buffer, 0, n);
  } catch (const Failure& failure) {
    if (reason == nullptr) throw;
    *reason = failure.reason();
  }
  return out;
}

TEST(CompressionOf, TellsFormatsByTheirMagicBytesOnly) {
  using namespace std::string_literals;
  struct Case {
    std::string start;
    Compression format;
  } cases[] = {
      {"\x1F\x8B\x08\x00\x00\x00"s, Compression::kGzip},
      {"\x1F\x8B"s, Compression::kGzip},
      {"BZh91AY"s, Compression::kBzip2},
      {"BZh0"s, Compression::kNone},  // no block size: text that begins so
      {"BZh"s, Compression::kNone},
      {"\xFD"
       "7zXZ\x00"s,
       Compression::kXz},
      {"\xFD"
       "7zXZ"s,
       Compression::kNone},
      {"\x28\xB5\x2F\xFD\x04\x58"s, Compression::kZstd},
      {"\x50\x2A\x4D\x18\x00\x00"s, Compression::kZstd},  // a skippable frame first
      {"\x5F\x2A\x4D\x18"s, Compression::kZstd},
      {"\x60\x2A\x4D\x18"s, Compression::kNone},
      {""s, Compression::kNone},
      {"\x1F"s, Compression::kNone},
      {"plain text\r\n"s, Compression::kNone},
      {"\xFF\xFEq\0"s, Compression::kNone},
      {"\xEF\xBB\xBF"
       "a"s,
       Compression::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(CompressionOf(c.start), c.format) << c.start;
  // Every format's own output starts as its magic says.
  for (const Compression format : kFormats)
    EXPECT_EQ(CompressionOf(Compressed(format, "a\n").substr(0, kCompressionMagicSize)), format)
        << CompressionName(format);
}

TEST(Decompressor, GivesEveryMemberWhateverTheReadSizes) {
  const std::string one = SomeLines(300 * 1024, 1);
  const std::string two = SomeLines(5000, 2);
  struct Way {
    const char* name;
    std::size_t piece;  // compressed bytes a read
    std::size_t take;   // decompressed bytes a read
  } ways[] = {{"large reads", 1 << 20, 1 << 20},
              {"odd small reads", 7, 333},
              {"byte by byte out", 4096, 1}};
  for (const Compression format : kFormats) {
    // Two members, as a rotated log appended to, or a parallel compressor, writes them.
    const std::string both = Compressed(format, one) + Compressed(format, two, 1);
    for (const Way& way : ways) {
      // Byte by byte through 300 KiB is slow for nothing: the small member shows it.
      const bool small_only = way.take == 1;
      const std::string input =
          small_only ? Compressed(format, two) + Compressed(format, two) : both;
      const std::string want = small_only ? two + two : one + two;
      EXPECT_EQ(Decompress(format, input, way.piece, way.take), want)
          << CompressionName(format) << ", " << way.name;
    }
    // An empty member and a member of nothing but a line end are members too.
    EXPECT_EQ(Decompress(format, Compressed(format, "") + Compressed(format, "\n"), 64, 64), "\n")
        << CompressionName(format);
  }
}

TEST(Decompressor, PassesOverZeroPaddingAfterTheLastMember) {
  const std::string text = "padded\r\n";
  for (const Compression format : kFormats)
    EXPECT_EQ(Decompress(format, Compressed(format, text) + std::string(512, '\0'), 100, 100), text)
        << CompressionName(format);
}

TEST(Decompressor, TruncatedInputFailsAfterGivingWhatCameBeforeTheCut) {
  const std::string text = SomeLines(400 * 1024, 3);
  for (const Compression format : kFormats) {
    const std::string whole = Compressed(format, text);
    for (const std::size_t keep : {whole.size() - 1, whole.size() * 2 / 3, std::size_t{10}}) {
      std::string reason;
      const std::string got = Decompress(format, whole.substr(0, keep), 4096, 4096, &reason);
      const std::string name(CompressionName(format));
      EXPECT_EQ(reason, "truncated " + name + " input") << name << ", " << keep;
      EXPECT_EQ(text.compare(0, got.size(), got), 0) << name << ": what came out is the start";
      // Streaming formats give most of the text before the cut; bzip2 gives whole blocks only.
      if (format != Compression::kBzip2 && keep == whole.size() * 2 / 3) {
        EXPECT_GT(got.size(), text.size() / 3) << name;
      }
    }
  }
}

TEST(Decompressor, DamagedInputFailsWithTheLibrarysReason) {
  const std::string text = SomeLines(64 * 1024, 4);
  for (const Compression format : kFormats) {
    std::string damaged = Compressed(format, text);
    // A byte in the middle changed: the data's check, or its structure, tells.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    std::string reason;
    Decompress(format, damaged, 4096, 4096, &reason);
    const std::string name(CompressionName(format));
    EXPECT_TRUE(reason.starts_with("damaged " + name + " input: ")) << name << ": " << reason;
    EXPECT_GT(reason.size(), ("damaged " + name + " input: ").size()) << name;
  }
  // A check that fails at a member's end fails after all of its text: nothing decoded before
  // the damage is lost, however large the read that met it.
  for (const Compression format : {Compression::kGzip, Compression::kBzip2}) {
    std::string second = Compressed(format, "second\n");
    // gzip's trailer starts with the member's CRC; a bzip2 block's CRC follows "BZh9", the
    // block's magic "1AY&SY", at offset 10.
    second[format == Compression::kGzip ? second.size() - 8 : 10] ^= 0x01;
    std::string reason;
    EXPECT_EQ(Decompress(format, Compressed(format, text) + second, 1 << 20, 1 << 20, &reason),
              text + "second\n")
        << CompressionName(format);
    EXPECT_TRUE(reason.starts_with("damaged ")) << reason;
  }
}

TEST(Decompressor, ZstdDamageCostsOnlyTheBlockItLiesIn) {
  // Several blocks of 128 KiB; a byte changed three quarters in.
  const std::string text = SomeLines(1024 * 1024, 6);
  std::string damaged = Compressed(Compression::kZstd, text, 3);
  damaged[damaged.size() * 3 / 4] ^= 0x55;
  // Read whole in one go and in small pieces: the text before the damaged block comes out.
  for (const std::size_t piece : {std::size_t{1} << 24, std::size_t{4096}}) {
    std::string reason;
    const std::string got = Decompress(Compression::kZstd, damaged, piece, 1 << 24, &reason);
    EXPECT_TRUE(reason.starts_with("damaged zstd input: ")) << reason;
    EXPECT_GE(got.size(), text.size() / 2) << piece;
    EXPECT_EQ(text.compare(0, got.size(), got), 0) << piece;
  }
}

TEST(Decompressor, BytesAfterTheLastMemberAreNamedAsSuch) {
  struct TrailCase {
    const char* name;
    std::string trail;
    std::string reason;  // for every format; empty: none
  };
  const TrailCase cases[] = {
      {"a line of text", "junk\n", kDataAfterEnd},
      {"one byte", "x", kDataAfterEnd},
      {"padding, then text", std::string(8, '\0') + "x", kDataAfterEnd},
      {"padding only", std::string(8, '\0'), ""},
  };
  for (const Compression format : kFormats) {
    const std::string name(CompressionName(format));
    for (const auto& c : cases) {
      std::string reason;
      EXPECT_EQ(Decompress(format, Compressed(format, "a\nb\n") + c.trail, 64, 64, &reason),
                "a\nb\n")
          << name << ", " << c.name;
      EXPECT_EQ(reason, c.reason) << name << ", " << c.name;
    }
    // The start of another member's magic alone is a member cut short.
    const std::string whole = Compressed(format, "a\n");
    std::string reason;
    Decompress(format, whole + whole.substr(0, 2), 64, 64, &reason);
    EXPECT_EQ(reason, "truncated " + name + " input") << name;
  }
}

TEST(Decompressor, ADecoderOverItsMemoryLimitSaysWhatItNeeds) {
  // A zstd frame whose header asks for a window of 2 GiB, as `zstd --long=31` writes, then one
  // raw block "a\n": sound, but beyond the library's bound.
  using namespace std::string_literals;
  const std::string long_window = "\x28\xB5\x2F\xFD\x00\xA8\x11\x00\x00"s + "a\n";
  std::string reason;
  Decompress(Compression::kZstd, long_window, 64, 64, &reason);
  EXPECT_EQ(reason, "needs 2049 MiB of memory to decompress; decompress it first");
  // xz preset 6 has a dictionary of 8 MiB: within 16 MiB it decodes, within 4 MiB it does not.
  const std::string xz = Compressed(Compression::kXz, "x\n", 6);
  const auto read_within = [&](std::size_t limit, std::string* failed) {
    std::size_t at = 0;
    Decompressor decoder(
        Compression::kXz,
        [&](char* data, std::size_t size) {
          const std::size_t n = std::min(size, xz.size() - at);
          std::copy_n(xz.data() + at, n, data);
          at += n;
          return n;
        },
        {}, limit);
    char buffer[16];
    try {
      return std::string(buffer, decoder.Read(buffer, sizeof buffer));
    } catch (const Failure& failure) {
      *failed = failure.reason();
      return std::string();
    }
  };
  std::string failed;
  EXPECT_EQ(read_within(16 << 20, &failed), "x\n");
  EXPECT_EQ(read_within(4 << 20, &failed), "");
  EXPECT_EQ(failed, "needs 9 MiB of memory to decompress; decompress it first");
}

TEST(Decompressor, MemoryUseFollowsWhatTheInputAsksOfTheDecoder) {
  const std::string text = SomeLines(32 * 1024, 5);
  // xz's dictionary, chosen by the compressing side, is the decoder's memory: preset 0 has
  // 256 KiB, preset 6 has 8 MiB.
  const auto used_after_first_read = [&](Compression format, int level) {
    const std::string compressed = Compressed(format, text, level);
    std::size_t at = 0;
    Decompressor decoder(format, [&](char* data, std::size_t size) {
      const std::size_t n = std::min(size, compressed.size() - at);
      std::copy_n(compressed.data() + at, n, data);
      at += n;
      return n;
    });
    char buffer[100];
    decoder.Read(buffer, sizeof buffer);
    return decoder.MemoryUse();
  };
  EXPECT_LT(used_after_first_read(Compression::kXz, 0), std::size_t{2} << 20);
  EXPECT_GT(used_after_first_read(Compression::kXz, 6), std::size_t{8} << 20);
  EXPECT_GT(used_after_first_read(Compression::kBzip2, 9), std::size_t{3} << 20);
  for (const Compression format : kFormats)
    EXPECT_GE(used_after_first_read(format, 1), Decompressor::kInputBufferSize)
        << CompressionName(format);
}

}  // namespace
}  // namespace weftline
