#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace weftline {

// The longest text the codec takes, in codes: its character counter is a signed 16-bit number.
inline constexpr std::size_t kMaxCodecLength = 32767;

// Scrambles `text` with `key`: each byte of the text's UTF-8 form is one code, shifted by the
// code of the next key byte (the key starts over after its last byte) and wrapped by 255 into
// 1..255. The result is UTF-8 text whose code points are those codes, one per byte of `text`,
// so it can be stored as ordinary text (QString::fromUtf8 gives one QChar per code) and read
// back with the same codes. Yields to `pump` once per code. Throws Failure("Overflow") for a
// text longer than kMaxCodecLength bytes.
std::string ScrambleText(std::string_view text, std::string_view key, EventPump& pump);

// Reverses ScrambleText: takes its UTF-8 form and returns the plain bytes. A character beyond
// code 255 (or a byte that is not UTF-8) counts as "?", as in a single-byte code page. Yields
// to `pump` once per character. Throws Failure("Overflow") for more than kMaxCodecLength
// characters.
std::string UnscrambleText(std::string_view scrambled, std::string_view key, EventPump& pump);

}  // namespace weftline
