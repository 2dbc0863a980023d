#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_identity.h"
#include "engine/byte_source.h"
#include "engine/file_handle.h"
#include "engine/line_break.h"
#include "engine/mapped_vector.h"
#include "engine/text_conversion.h"
#include "engine/text_marks.h"
#include "engine/text_reading.h"

namespace weftline {

class LineWriter;

// How a file's lines are cut.
enum class LineCut {
  kStream,   // bytes as they are, cut at CR LF, LF or CR; a final terminator adds no line
  kDecoded,  // decoded by its UTF-16 or UTF-32 mark when it has one, then cut as kStream
  kCrLf,     // UTF-8 after its mark, cut at CR LF only; a final CR LF adds an empty line
};

// The one place where lines end: reads a file's lines one at a time through a buffer of its
// own, cut as `LineCut` says, so that only the current line and the buffer are in memory. A
// reader can also cut text already in memory (Over), and count a file's lines without handing
// them out. Lines handed out are valid until the next call.
class LineReader {
 public:
  // Opens `path`, through a buffer of `buffer_size` bytes that grows only for a longer line. A
  // file that ends before `least_size` bytes fails as FailureKind::kChangedWhileJoined when its end
  // is read, before the line cut short there is given. With `decompress`, a compressed file gives
  // the text it holds (OpenInputSource). Throws a Failure with the system's text when the file
  // cannot be opened.
  static LineReader Open(const std::string& path, LineCut cut,
                         std::size_t buffer_size = kFileBufferSize, std::uint64_t least_size = 0,
                         bool decompress = false);
  // The lines of the text that `source` gives, read as Open reads a file's (`opened` is the
  // status of the file it stands for).
  static LineReader FromSource(std::unique_ptr<ByteSource> source, const struct stat& opened,
                               LineCut cut, std::size_t buffer_size = kFileBufferSize);
  // The lines of `text`, which must outlive the reader, cut by kStream or kCrLf (its mark is
  // the caller's, and its UTF-8 is taken as valid).
  static LineReader Over(std::string_view text, LineCut cut);

  LineReader(LineReader&&) noexcept;
  LineReader& operator=(LineReader&&) noexcept;
  ~LineReader();

  // The next line, or nothing after the last. An empty file has one empty line. Throws on a
  // read failure.
  std::optional<std::string_view> Next() {
    // The common case, a line ending within the bytes read, stays inline: a call per line
    // costs as much as the search.
    if (cut_ != LineCut::kCrLf && scanned_ == 0 && !done_) {
      const char* from = data_ + begin_;
      const LineBreak found = FindLineBreak(from, end_ - begin_, eof_, buffer_has_cr_);
      if (found.terminator > 0) {
        begin_ += found.content + found.terminator;
        any_line_ = true;
        return std::string_view(from, found.content);
      }
    }
    return NextAnyEnd();
  }

  // For the kStream and kDecoded cuts, read line by line as the vertical join reads: true when
  // no character is left, so that an empty file has no line at all.
  bool AtEnd() { return begin_ >= end_ && !Fill(); }
  // The next line after AtEnd has said there is one.
  std::string_view ReadLine() {
    // Most lines end with LF alone in a buffer without CRs: found without the general search.
    if (!buffer_has_cr_ && scanned_ == 0) {
      const char* from = data_ + begin_;
      if (const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_))) {
        begin_ += static_cast<std::size_t>(lf - from) + 1;
        any_line_ = true;
        MarkLineEnd('\n', 1);
        return {from, static_cast<std::size_t>(lf - from)};
      }
    }
    return ReadLineAnyEnd();
  }

  // The next piece of the line being read, after AtEnd has said there is one, cut as ReadLine
  // cuts: the rest of the line with `ends_line` set, or, for a line that fills half the buffer
  // and goes on past it, what the buffer holds of it, `ends_line` cleared. A reader that passes
  // lines on piece by piece thus never holds more than its buffer, however long a line is.
  std::string_view ReadLinePiece(bool& ends_line);

  // The end of the line that ReadLine or ReadLinePiece gave last, or of the last line that
  // CopyLfLines copied or PassCrLfLines passed over: CR LF, LF or CR as the text has it (for a
  // decoded file, the decoded text), empty for a last line without one and before any line.
  // A join that keeps each line's end writes it after the line.
  std::string_view LastLineEnd() const { return TerminatorText(last_end_first_, last_end_size_); }
  // The end of the next line when the bytes read so far hold it, after AtEnd has said there is
  // one; empty when they do not, or when that line is the last and has none. Reads nothing.
  std::string_view PeekLineEnd() const;

  // How many lines Next would still give, read without handing them out.
  std::size_t CountLines();

  // Has a kDecoded reader decode every file to UTF-8: one with a UTF-8, UTF-16 or UTF-32 mark
  // by its mark, any other as `rule` says (ChooseReading, over the first kDetectionSampleSize
  // bytes). Called before anything is read.
  void ConvertText(const UnmarkedReading& rule) { rule_ = rule; }
  // How the text is read, once its first bytes are: null before, and for a reader that does not
  // convert (ConvertText).
  const ChosenReading* reading() const { return decoder_ ? &reading_ : nullptr; }
  // The bytes that could not be read in that encoding so far, each given as U+FFFD.
  std::uint64_t invalid_bytes() const { return decoder_ ? decoder_->invalid_bytes() : 0; }

  // Reads up to `max_lines` lines that end in LF alone and writes each to `out` with its line
  // end (the LF itself when `out` keeps each line's end), as ReadLine and WriteLine would, in
  // one pass over the read buffer: lines the join writes unchanged but for their end. Takes only
  // whole lines already read, and none when the buffer holds a CR or `out` encodes; stops at a line
  // that would not fit in `out`'s buffer. Returns the number of lines; 0 leaves the next line to
  // ReadLine.
  long CopyLfLines(long max_lines, LineWriter& out);

  // Passes over up to `max_lines` lines that end in CR LF without handing them out: lines
  // that a join writes unchanged, so they can be copied as they lie in the file (see
  // TakePassed). With `any_end`, lines that end in LF or CR alone are passed too: a join that
  // keeps each line's end writes every line as it lies. Before each read while bytes passed over
  // wait, `before_read` runs, to take them while they are still at hand. Stops before a line
  // that ends otherwise or has no terminator; that line's start may have been passed over as
  // well, but at least its last byte is left to read. Returns the number of whole lines passed;
  // 0 for a file that is decoded or whose bytes lie at no file offset. Throws on a read failure,
  // and what `before_read` throws.
  long PassCrLfLines(long max_lines, const std::function<void()>& before_read,
                     bool any_end = false);

  // Where the bytes passed over since the last call lie in the file: the file's own bytes,
  // exactly as a join writes them.
  struct PassedBytes {
    std::uint64_t offset = 0;
    std::size_t size = 0;
    const char* at_hand = nullptr;  // the bytes when still in the buffer, valid until a read
  };
  PassedBytes TakePassed();

  // The file read: its status when it was opened, and now.
  const struct stat& opened() const { return opened_; }
  struct stat Status() const {
    return source_->Status();
  }
  FileIdentity id() const { return FileIdentity::Of(opened_); }
  // True when the file read is a stream (a pipe, a terminal), whose bytes can be read once.
  bool is_stream() const { return IsStream(opened_); }
  // The descriptor whose offsets the bytes lie at (see ByteSource); -1 when none.
  int offset_file() const { return source_ ? source_->OffsetFile() : -1; }

 private:
  LineReader();
  // Reads more text after what is left in the buffer; false at the end. Throws on failure.
  bool Fill();
  bool FillDecoded();
  // FillDecoded for a text converted as ConvertText asks.
  bool FillConverted();
  // After the first read of a converting reader: chooses the encoding and starts the decoder.
  void StartConverting();
  bool decoded() const { return decoding_ || decoder_; }
  // Reads raw bytes from the source.
  std::size_t ReadSource(char* data, std::size_t size);
  // Marks the end of the file read; false. Throws when it came before `least_size_`.
  bool EndReached();
  // After the first read: turns decoding on when the file's mark asks for it.
  bool StartDecodingByMark();
  std::optional<std::string_view> NextAnyEnd();
  std::optional<std::string_view> NextCrLfLine();
  std::string_view ReadLineAnyEnd();
  // The next line whole or, with `pieces`, as ReadLinePiece gives it.
  std::string_view ReadLineOrPiece(bool pieces, bool& ends_line);
  // Marks the end of the line given or passed last: its first byte and its length, 0 for none
  // (LastLineEnd). Two bytes, not its text, to cost the lines that never ask next to nothing.
  void MarkLineEnd(char first, std::size_t size) {
    last_end_first_ = first;
    last_end_size_ = static_cast<std::uint8_t>(size);
  }
  // Makes room for `more` bytes after the end of what was read.
  void Reserve(std::size_t more);
  // Sets buffer_has_cr_ after `added` bytes came at the end of the buffer. The bytes read
  // before are looked at again only when they are fewer than those added, so that a long
  // line read in small pieces (from a pipe) is not searched again with every read.
  void NoteCrsAdded(std::size_t added);

  std::unique_ptr<ByteSource> source_;
  struct stat opened_ {};
  LineCut cut_ = LineCut::kStream;
  MappedVector<char> storage_;  // the buffer, unless the text lies elsewhere (Over)
  char* data_ = nullptr;        // the buffer's bytes
  std::size_t begin_ = 0;       // next unread byte
  std::size_t end_ = 0;         // end of the bytes read
  std::size_t scanned_ = 0;     // bytes after begin_ already known to hold no terminator
  bool eof_ = false;
  bool done_ = false;      // Next has given the last line
  bool any_line_ = false;  // a line has been given
  bool buffer_has_cr_ = true;
  char last_end_first_ = 0;  // LastLineEnd, as MarkLineEnd keeps it
  std::uint8_t last_end_size_ = 0;
  bool repair_utf8_ = false;  // kCrLf lines have invalid UTF-8 replaced
  std::string replaced_;      // such a line
  std::uint64_t least_size_ = 0;
  std::uint64_t source_read_ = 0;    // bytes the source gave
  std::uint64_t buffer_offset_ = 0;  // where in the file the buffer starts, when not decoding
  std::uint64_t passed_from_ = 0;    // the bytes passed over and not yet taken, in the file
  std::uint64_t passed_to_ = 0;
  bool mark_unread_ = false;             // the first read has yet to tell the file's mark
  std::optional<UnicodeMark> decoding_;  // the mark of a file being decoded
  std::string raw_;                      // bytes read but not yet decoded, at its start
  std::size_t raw_kept_ = 0;             // how many: a unit cut by the end of the last read
  std::exception_ptr failed_;            // a read that failed after text, thrown by the next
  std::optional<UnmarkedReading> rule_;  // how files are read when converted (ConvertText)
  std::optional<TextDecoder> decoder_;   // the converted file's decoder
  ChosenReading reading_;                // and its encoding
  std::string converted_;                // text decoded by it, before it goes to the buffer
  std::size_t raw_begin_ = 0;            // the next of raw_'s bytes it decodes
  std::size_t raw_read_size_ = 0;        // how many bytes each read of a converted file asks for
};

}  // namespace weftline
