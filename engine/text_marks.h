#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/codepage.h"

namespace weftline {

// The marks that may open a text file, and what each makes of the bytes after it: UTF-8's,
// kUtf8Mark, is common to every reader of text.

// A UTF-16 or UTF-32 mark: its size, and the encoding of the text after it.
struct UnicodeMark {
  std::size_t size = 0;
  bool utf32 = false;
  bool big_endian = false;
};

// The UTF-32 or UTF-16 mark that `start` (a file's first bytes) begins with, in either byte
// order. The UTF-32 little-endian mark begins with the UTF-16 one, so it is tested first.
std::optional<UnicodeMark> UnicodeMarkOf(std::string_view start);

// How many of the `size` bytes at `bytes` form whole units of `mark`'s encoding; the rest waits
// for the next read. A UTF-16 high surrogate waits for its partner too.
std::size_t WholeUnits(const char* bytes, std::size_t size, const UnicodeMark& mark);

// The units in `mark`'s encoding as UTF-8 text.
std::string DecodeUnits(std::string_view units, const UnicodeMark& mark);

}  // namespace weftline
