#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_handle.h"
#include "engine/line_array.h"
#include "engine/line_break.h"
#include "engine/mapped_vector.h"
#include "engine/text_stream.h"

namespace weftline {

// How a file's lines are cut, as its mark decides.
enum class LineCut {
  kStream,   // bytes as they are, cut at CR LF, LF or CR; a final terminator adds no line
  kDecoded,  // decoded by its UTF-16 or UTF-32 mark, then cut as kStream
  kCrLf,     // UTF-8 after its mark, cut at CR LF only; a final CR LF adds an empty line
};

// Reads whole text files into line arrays, choosing the decoder by the byte-order mark, and
// remembers whether the last file read carried a UTF-16 or UTF-32 mark: the horizontal join
// writes its output in the encoding that this flag gives. Every read returns at least one
// line. Failures (a file that cannot be opened or read) are thrown to the caller.
class TextFileReader {
 public:
  // The file's lines: `UnicodeFlag` becomes DetectUnicodeBOM's answer; a UTF-8 mark selects
  // ReadFileUTF8, anything else ReadTextStreamLines.
  LineArray ReadFileLines(const std::string& path);

  // How ReadFileLines would cut the file; sets the flags as ReadFileLines does.
  LineCut DetectLineCut(const std::string& path);
  // How many lines ReadFileLines would give for the file, read through `scratch` (any size
  // above zero) without holding it. `cut` is DetectLineCut's answer for it. `status`, when
  // given, receives the file's status as the count began.
  std::size_t CountFileLines(const std::string& path, LineCut cut, MappedVector<char>& scratch,
                             struct stat* status = nullptr);

  // True when the file starts with a UTF-32 (either order) or UTF-16 (either order) mark.
  // Sets `UTF8Flag` when it starts with the UTF-8 mark instead.
  bool DetectUnicodeBOM(const std::string& path);

  // Lines as a text stream reads them, in Unicode mode when `UnicodeFlag` is set: a final
  // terminator adds no line, and an empty file gives one empty line.
  LineArray ReadTextStreamLines(const std::string& path);

  // The file decoded from UTF-8 without its mark (invalid parts become U+FFFD), cut by
  // SplitToLines: a final CR LF adds an empty last line.
  LineArray ReadFileUTF8(const std::string& path);

  // The lines of a file that can be read once only (a pipe), cut as ReadFileLines cuts a
  // file with its bytes; sets the flags as ReadFileLines does.
  LineArray ReadStreamLines(const std::string& path);

  bool UnicodeFlag() const { return unicode_flag_; }
  bool UTF8Flag() const { return utf8_flag_; }

 private:
  // DetectUnicodeBOM for a file's first bytes.
  bool DetectMark(std::string_view start);
  // ReadTextStreamLines and ReadFileUTF8 for the bytes read.
  LineArray StreamLinesOf(MappedVector<char> bytes) const;
  static LineArray Utf8LinesOf(MappedVector<char> bytes);

  bool unicode_flag_ = false;
  bool utf8_flag_ = false;
};

// What a failure says of a file that is no longer the one whose lines were counted.
inline constexpr char kChangedWhileJoined[] = "Changed while it was being joined";

// A file's lines one at a time, cut and decoded as ReadFileLines gives them, read through a
// buffer of its own: only the current line and the buffer are in memory.
class LineStream {
 public:
  // Opens `path` to read its lines cut by `cut`, through a buffer of `buffer_size` bytes that
  // grows only for a longer line (a kDecoded file uses a text stream's own buffers). A file
  // that ends before `least_size` bytes fails with kChangedWhileJoined when its end is read,
  // before the line cut short there is given. Throws a Failure when the file cannot be opened.
  static LineStream Open(const std::string& path, LineCut cut, std::size_t buffer_size,
                         std::uint64_t least_size = 0);

  // The open file's status now. Throws a Failure when the system cannot tell it.
  struct stat Status() const;

  // The next line, valid until the next call, or nothing after the last. Throws on a read
  // failure.
  std::optional<std::string_view> Next() {
    // The common case, an unmarked file's line ending within the bytes read, stays inline: a
    // call per line costs as much as the search.
    if (cut_ == LineCut::kStream && scanned_ == 0) {
      const char* from = buffer_.data() + begin_;
      const LineBreak found = FindLineBreak(from, end_ - begin_, eof_);
      if (found.terminator > 0) {
        begin_ += found.content + found.terminator;
        any_line_ = true;
        return std::string_view(from, found.content);
      }
    }
    return NextAnyEnd();
  }

 private:
  LineStream() = default;
  std::optional<std::string_view> NextAnyEnd();
  // Reads more bytes after what is left of the buffer; false at the end of the file.
  bool Fill();
  // Throws when the end of the file open at `fd`, just read, lies before `least_size_`.
  void CheckEndIsWhole(int fd) const;
  std::optional<std::string_view> NextStreamLine();
  std::optional<std::string_view> NextCrLfLine();

  LineCut cut_ = LineCut::kStream;
  std::optional<TextStream> decoded_;
  FileHandle file_;
  MappedVector<char> buffer_;
  std::size_t begin_ = 0;    // next unread byte
  std::size_t end_ = 0;      // end of the bytes read
  std::size_t scanned_ = 0;  // bytes after begin_ known to hold no line end
  bool eof_ = false;
  std::uint64_t least_size_ = 0;
  bool done_ = false;      // the last line has been given
  bool any_line_ = false;  // a line has been given
  std::string replaced_;   // a kCrLf line with its invalid UTF-8 replaced
};

}  // namespace weftline
