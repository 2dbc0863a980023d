#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The system code page is UTF-8. Marked files are decoded by their mark; text in memory is
// UTF-8 bytes, possibly with bytes that are not valid UTF-8 (lines of unmarked files are kept
// exactly as read).
namespace weftline {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one. `cp`
// receives the code point when valid. Encoded surrogates count as invalid unless
// `allow_surrogates` is set.
std::size_t DecodeUtf8(std::string_view s, char32_t& cp, bool allow_surrogates = false);

// True when every byte of `s` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view s);

// Appends code point `cp` to `out` as UTF-8 (surrogates encoded like other code points).
void AppendUtf8(std::string& out, char32_t cp);

// `s` with each invalid UTF-8 part replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view s);

// UTF-16 bytes (no mark) to UTF-8. A lone surrogate is kept as its own 3-byte form, and an odd
// last byte as the character of that code, so nothing is lost.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian);

// UTF-32 bytes (no mark) to UTF-8. Values beyond U+10FFFF become U+FFFD; an incomplete last
// unit becomes the characters of its bytes.
std::string Utf32ToUtf8(std::string_view bytes, bool big_endian);

// The text of a file read in Unicode mode, as UTF-8: decoded by its mark (UTF-32 or UTF-16,
// either byte order; the mark itself left out), as UTF-16 little-endian when it has none.
std::string DecodeMarkedUnicode(std::string_view bytes);

// The Windows-1252 character of byte `b` (bytes it leaves undefined map to the same code).
char32_t Windows1252ToCodePoint(unsigned char b);

// Appends `utf8` to `out` as UTF-16 little-endian bytes. Valid UTF-8 (and the 3-byte form of a
// lone surrogate) is converted; every other byte becomes its Windows-1252 character.
void AppendUtf16Le(std::string& out, std::string_view utf8);

}  // namespace weftline
