#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/decompress.h"
#include "engine/line_array.h"
#include "engine/line_reader.h"
#include "engine/mapped_vector.h"

namespace weftline {

// Reads whole text files into line arrays, choosing the decoder by the byte-order mark, and
// remembers whether the last file read carried a UTF-16 or UTF-32 mark: the horizontal join
// writes its output in the encoding that this flag gives. Every read returns at least one
// line. Failures (a file that cannot be opened or read) are thrown to the caller.
class TextFileReader {
 public:
  // With `decompress`, every file compressed with a format that InputDecoding reads is read as
  // the text it holds: its mark, lines and count are those of that text.
  // A file whose decoder would need more than `decoder_limit` fails to be read
  // (Decompressor).
  explicit TextFileReader(bool decompress = false, std::size_t decoder_limit = kNoMemoryLimit)
      : decompress_(decompress), decoder_limit_(decoder_limit) {}

  // The file's lines: `UnicodeFlag` becomes DetectUnicodeBOM's answer; a UTF-8 mark selects
  // ReadFileUTF8, anything else ReadTextStreamLines.
  LineArray ReadFileLines(const std::string& path);

  // How ReadFileLines would cut the file; sets the flags as ReadFileLines does.
  LineCut DetectLineCut(const std::string& path);
  // The same for a text whose first bytes are `start` (4 of them where it has that many).
  LineCut LineCutOf(std::string_view start);
  // How many lines ReadFileLines would give for the file, read without holding it. `cut` is
  // DetectLineCut's answer for it. `status`, when given, receives the file's status as the
  // count began.
  std::size_t CountFileLines(const std::string& path, LineCut cut, struct stat* status = nullptr);
  // Has CountFileLines count a kDecoded file's lines as LineReader::ConvertText decodes them.
  void ConvertText(std::optional<UnmarkedReading> rule) { convert_ = std::move(rule); }

  // True when the file starts with a UTF-32 (either order) or UTF-16 (either order) mark.
  // Sets `UTF8Flag` when it starts with the UTF-8 mark instead.
  bool DetectUnicodeBOM(const std::string& path);

  // Lines cut at CR LF, LF or CR (LineCut::kStream), decoded by the file's mark first when
  // `UnicodeFlag` is set: a final terminator adds no line, and an empty file gives one empty
  // line.
  LineArray ReadTextStreamLines(const std::string& path);

  // The file decoded from UTF-8 without its mark (invalid parts become U+FFFD), cut by
  // CR LF only: a final CR LF adds an empty last line.
  LineArray ReadFileUTF8(const std::string& path);

  bool UnicodeFlag() const { return unicode_flag_; }
  bool UTF8Flag() const { return utf8_flag_; }
  // The memory that decompressing the file last looked at by DetectUnicodeBOM takes, as its
  // decoder told once its headers were read; 0 for a file read as it is.
  std::size_t DecoderMemory() const { return decoder_memory_; }

 private:
  // DetectUnicodeBOM for a file's first bytes.
  bool DetectMark(std::string_view start);
  // ReadTextStreamLines and ReadFileUTF8 for the bytes read.
  LineArray StreamLinesOf(MappedVector<char> bytes) const;
  static LineArray Utf8LinesOf(MappedVector<char> bytes);

  bool decompress_ = false;
  std::size_t decoder_limit_ = kNoMemoryLimit;
  bool unicode_flag_ = false;
  bool utf8_flag_ = false;
  std::size_t decoder_memory_ = 0;
  std::optional<UnmarkedReading> convert_;
};

}  // namespace weftline
