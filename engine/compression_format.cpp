/*
 * Tells a compressed format from a file's first bytes, and gives each format's name and the
 * leading bytes every member of it starts with. CompressionOf tests the signatures in a fixed
 * order and falls back to kNone.
 */
#include "engine/compression_format.h"

namespace weftline {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix is compared whole and differs in size, so a short or empty
  // start never matches.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

Compression CompressionOf(std::string_view start) {
  using namespace std::string_view_literals;
  if (StartsWith(start, "\x1F\x8B"sv)) return Compression::kGzip;
  // The size check makes start[3] readable; that byte must be a digit 1 to 9, so "BZh9" is bzip2
  // and "BZh0" is not.
  if (start.size() >= 4 && StartsWith(start, "BZh"sv) && start[3] >= '1' && start[3] <= '9')
    return Compression::kBzip2;
  // The literal is split because '7' is a hex digit and would otherwise extend the "\xFD" escape.
  if (StartsWith(start,
                 "\xFD"
                 "7zXZ\x00"sv))
    return Compression::kXz;
  if (StartsWith(start, "\x28\xB5\x2F\xFD"sv)) return Compression::kZstd;
  // A zstd file may begin with a skippable frame: magic 0x184D2A50 to 0x184D2A5F.
  if (start.size() >= 4 && (static_cast<unsigned char>(start[0]) & 0xF0) == 0x50 &&
      StartsWith(start.substr(1), "\x2A\x4D\x18"sv))
    return Compression::kZstd;
  return Compression::kNone;
}

std::string_view CompressionName(Compression format) {
  switch (format) {
    case Compression::kGzip:
      return "gzip";
    case Compression::kBzip2:
      return "bzip2";
    case Compression::kXz:
      return "xz";
    case Compression::kZstd:
      return "zstd";
    case Compression::kNone:
      break;
  }
  return {};
}

std::string_view MagicOf(Compression format) {
  using namespace std::string_view_literals;
  switch (format) {
    case Compression::kGzip:
      return "\x1F\x8B"sv;
    case Compression::kBzip2:
      // The digit after "BZh" varies, so only the fixed three bytes are given.
      return "BZh"sv;
    case Compression::kXz:
      return "\xFD"
             "7zXZ\x00"sv;
    case Compression::kZstd:
      return "\x28\xB5\x2F\xFD"sv;
    case Compression::kNone:
      break;
  }
  return {};
}

}  // namespace weftline
