#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The system code page is UTF-8. Marked files are decoded by their mark; text in memory is
// UTF-8 bytes, possibly with bytes that are not valid UTF-8 (lines of unmarked files are kept
// exactly as read).
namespace weftline {

// The mark that may open a UTF-8 text: its bytes are no part of the text.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one. `cp`
// receives the code point when valid. Encoded surrogates count as invalid.
std::size_t DecodeUtf8(std::string_view s, char32_t& cp);

// True when every byte of `s` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view s);

// Appends code point `cp` to `out` as UTF-8 (surrogates encoded like other code points).
void AppendUtf8(std::string& out, char32_t cp);

// `s` with each invalid UTF-8 part replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view s);

// UTF-16 bytes (no mark) to valid UTF-8. A surrogate without its partner becomes U+FFFD, and
// so does an odd last byte: text decoded here is always text that any reader accepts.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian);

// UTF-32 bytes (no mark) to valid UTF-8. A surrogate value or one beyond U+10FFFF becomes
// U+FFFD, and so does an incomplete last unit of 1 to 3 bytes.
std::string Utf32ToUtf8(std::string_view bytes, bool big_endian);

// The text of a file read in Unicode mode, as UTF-8: decoded by its mark (UTF-32 or UTF-16,
// either byte order; the mark itself left out), as UTF-16 little-endian when it has none.
std::string DecodeMarkedUnicode(std::string_view bytes);

// The Windows-1252 character of byte `b` (bytes it leaves undefined map to the same code).
char32_t Windows1252ToCodePoint(unsigned char b);

// Appends `utf8` to `out` as UTF-16 little-endian bytes, always well-formed. Valid UTF-8 is
// converted; every other byte, an encoded surrogate's too, becomes its Windows-1252 character.
void AppendUtf16Le(std::string& out, std::string_view utf8);

}  // namespace weftline
