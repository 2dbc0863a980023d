/*
 * Recognizes a UTF-16 or UTF-32 byte-order mark at a text's start, trims a read to whole code
 * units of that encoding, and turns those units into UTF-8.
 */
#include "engine/text_marks.h"

#include "common/codepage.h"

namespace weftline {

std::optional<UnicodeMark> UnicodeMarkOf(std::string_view start) {
  using namespace std::string_view_literals;
  auto starts = [&](std::string_view mark) { return start.substr(0, mark.size()) == mark; };
  if (starts("\xFF\xFE\x00\x00"sv)) return UnicodeMark{4, true, false};
  if (starts("\x00\x00\xFE\xFF"sv)) return UnicodeMark{4, true, true};
  if (starts("\xFF\xFE"sv)) return UnicodeMark{2, false, false};
  if (starts("\xFE\xFF"sv)) return UnicodeMark{2, false, true};
  return std::nullopt;
}

std::size_t WholeUnits(const char* bytes, std::size_t size, const UnicodeMark& mark) {
  if (mark.utf32) return size & ~std::size_t{3};
  std::size_t whole = size & ~std::size_t{1};
  if (whole >= 2) {
    // The last unit's high byte sits second in little-endian order: with 6 bytes, byte 5 is
    // checked (byte 4 big-endian), and a value from 0xD8 to 0xDB holds those 2 bytes back.
    const auto high = static_cast<unsigned char>(bytes[whole - (mark.big_endian ? 2 : 1)]);
    if (high >= 0xD8 && high <= 0xDB) whole -= 2;
  }
  return whole;
}

std::string DecodeUnits(std::string_view units, const UnicodeMark& mark) {
  return mark.utf32 ? Utf32ToUtf8(units, mark.big_endian) : Utf16ToUtf8(units, mark.big_endian);
}

}  // namespace weftline
