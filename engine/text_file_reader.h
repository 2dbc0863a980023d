#pragma once

#include <string>
#include <string_view>

#include "engine/line_array.h"

namespace weftline {

// Cuts `text` at every CR LF pair; a lone CR or LF stays inside its line. A text ending with
// CR LF gives a last, empty line; the empty text gives one empty line.
LineArray SplitToLines(std::string_view text);

// Reads whole text files into line arrays, choosing the decoder by the byte-order mark, and
// remembers whether the last file read carried a UTF-16 or UTF-32 mark: the horizontal join
// writes its output in the encoding that this flag gives. Every read returns at least one
// line. Failures (a file that cannot be opened or read) are thrown to the caller.
class TextFileReader {
 public:
  // The file's lines: `UnicodeFlag` becomes DetectUnicodeBOM's answer; a UTF-8 mark selects
  // ReadFileUTF8, anything else ReadTextStreamLines.
  LineArray ReadFileLines(const std::string& path);

  // True when the file starts with a UTF-32 (either order) or UTF-16 (either order) mark.
  // Sets `UTF8Flag` when it starts with the UTF-8 mark instead.
  bool DetectUnicodeBOM(const std::string& path);

  // Lines as a text stream reads them, in Unicode mode when `UnicodeFlag` is set: a final
  // terminator adds no line, and an empty file gives one empty line.
  LineArray ReadTextStreamLines(const std::string& path);

  // The file decoded from UTF-8 without its mark (invalid parts become U+FFFD), cut by
  // SplitToLines: a final CR LF adds an empty last line.
  LineArray ReadFileUTF8(const std::string& path);

  bool UnicodeFlag() const { return unicode_flag_; }
  bool UTF8Flag() const { return utf8_flag_; }

 private:
  bool unicode_flag_ = false;
  bool utf8_flag_ = false;
};

}  // namespace weftline
