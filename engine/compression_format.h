#pragma once

#include <cstddef>
#include <string_view>

namespace weftline {

// The compressed formats a join can read through, as their first bytes tell them.
enum class Compression { kNone, kGzip, kBzip2, kXz, kZstd };

// How many first bytes of a file CompressionOf needs to tell every format.
inline constexpr std::size_t kCompressionMagicSize = 6;

// The format whose magic bytes `start` (a file's first bytes, kCompressionMagicSize of them
// where the file has that many) begins with; kNone for any other start, an empty one too.
Compression CompressionOf(std::string_view start);

// The format's name as messages give it: "gzip", "bzip2", "xz", "zstd"; empty for kNone.
std::string_view CompressionName(Compression format);

// The bytes every member of `format` starts with.
std::string_view MagicOf(Compression format);

}  // namespace weftline
