#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/compression_format.h"

namespace weftline {

// What a decoder says of bytes after the end of the last member that start no member: the text
// before them is whole, but they were not read as text.
inline constexpr char kDataAfterEnd[] = "data after the end of the compressed text";

// No bound on a decoder's memory beyond its format's own.
inline constexpr std::size_t kNoMemoryLimit = static_cast<std::size_t>(-1);

// The reason given for a sound file whose decoder needs more than `limit` allows: `needed`
// bytes, "needs N MiB of memory to decompress; decompress it first".
std::string NeedsMemoryReason(std::size_t needed);

// Gives up to `size` compressed bytes at `data`; 0 at their end. Throws what its source throws.
using CompressedBytes = std::function<std::size_t(char* data, std::size_t size)>;

// The decompressed bytes of one compressed file, read as they are needed. Several members
// (concatenated gzip or bzip2 files, xz streams, zstd frames) are read one after the other to
// the end of the input. A damaged or truncated input fails with the library's reason
// ("truncated gzip input", "damaged gzip input: invalid block type"), after every byte that
// decompressed before the damage has been given; bytes after the last member that start no
// member fail with kDataAfterEnd, after the whole text.
class Decompressor {
 public:
  // Reads `format` (not kNone) from the bytes `read` gives, after the bytes `first` that were
  // taken from the input already (to tell its format). A decoder that would need more than
  // `memory_limit` bytes (an xz dictionary, a zstd window) fails its first read with
  // NeedsMemoryReason before it takes that memory; zstd's own bound applies in any case: a
  // window of at most 128 MiB. Throws a Failure when the library cannot start (out of memory).
  Decompressor(Compression format, CompressedBytes read, std::string_view first = {},
               std::size_t memory_limit = kNoMemoryLimit);
  Decompressor(Decompressor&&) noexcept;
  Decompressor& operator=(Decompressor&&) noexcept;
  ~Decompressor();

  // Reads up to `size` decompressed bytes into `data`; returns how many, 0 only at the end of
  // the input. Throws a Failure with the library's reason when the input is damaged or ends
  // inside a member, and what the source throws.
  std::size_t Read(char* data, std::size_t size);

  // The memory the decoder holds now, its input buffer included: the figure a reader that keeps
  // many files open at once counts against its budget. It can grow as the first member's
  // headers are read (an xz dictionary, a zstd window, a bzip2 block).
  std::size_t MemoryUse() const;

  Compression format() const { return format_; }

  // The size of the buffer that holds compressed bytes between reads: 128 KiB, the kernel's
  // default read-ahead, so each read takes what the page cache has just fetched.
  static constexpr std::size_t kInputBufferSize = 128 * 1024;

  class Codec;

 private:
  Compression format_;
  std::unique_ptr<Codec> codec_;
};

}  // namespace weftline
