#include "engine/line_break.h"

#include <gtest/gtest.h>

#include <string>

namespace weftline {
namespace {

const char* FindByteByByte(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '\r' || text[i] == '\n') return text + i;
  }
  return nullptr;
}

TEST(FindCrOrLf, FindsTheFirstAtEveryLengthAndPosition) {
  // Every length around the 16-byte steps, from every alignment, with a CR or LF at every
  // position (or none), a second one after it, and CR and LF bytes just past the end that
  // must not count.
  std::string storage(256, 'x');
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t size = 0; size <= 70; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {
        for (const char first : {'\r', '\n'}) {
          std::string text(size, 'a');
          if (at < size) text[at] = first;
          if (at + 5 < size) text[at + 5] = '\n';
          storage.replace(offset, text.size(), text);
          storage.replace(offset + size, 2, "\r\n");
          const char* data = storage.data() + offset;
          ASSERT_EQ(FindCrOrLf(data, size), FindByteByByte(data, size))
              << "offset " << offset << " size " << size << " at " << at;
        }
      }
    }
  }
}

TEST(FindLineBreak, TellsContentAndTerminator) {
  struct Case {
    const char* text;
    bool at_end;
    bool may_have_cr;
    std::size_t content, terminator;
  } cases[] = {
      {"ab\r\ncd", false, true, 2, 2},
      {"ab\rcd\n", false, true, 2, 1},
      {"ab\ncd\r", false, true, 2, 1},
      {"\r\n", false, true, 0, 2},
      {"\n\r", false, true, 0, 1},
      {"abc", true, true, 3, 0},
      {"", true, true, 0, 0},
      // A CR as the last byte may be the first half of a CR LF that is still to be read.
      {"ab\r", false, true, 2, 0},
      {"ab\r", true, true, 2, 1},
      // Told there is no CR, only LF ends a line.
      {"a\rb\nc", false, false, 3, 1},
      {"a\rb", true, false, 3, 0},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    const LineBreak found = FindLineBreak(text.data(), text.size(), c.at_end, c.may_have_cr);
    EXPECT_EQ(found.content, c.content) << c.text;
    EXPECT_EQ(found.terminator, c.terminator) << c.text;
  }
}

}  // namespace
}  // namespace weftline
