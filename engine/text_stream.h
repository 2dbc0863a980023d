#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_handle.h"
#include "host/join_options.h"

namespace weftline {

// How a text stream opens its file.
enum class IoMode { kForReading = 1, kForWriting = 2, kForAppending = 8 };

// A text file opened for reading, writing or appending, in ASCII mode (bytes as they are) or
// Unicode mode (UTF-16 little-endian on disk, UTF-8 in memory); a file read in Unicode mode
// or by its mark is decoded as it is read. Lines end at CR LF, at LF alone and at CR alone;
// written lines end with CR LF. Reads and writes go through one reused buffer each, so a
// stream holds at most one line plus its buffer in memory.
class TextStream {
 public:
  // Opens `path`. ForWriting creates or empties the file and ForAppending appends, both
  // creating a missing file when `create` is set; ForReading of a missing file fails. A file
  // read in Unicode mode is decoded by its mark (UTF-16 or UTF-32, either byte order).
  // Throws a Failure with the system's text when the file cannot be opened.
  static TextStream OpenTextFile(const std::string& path, IoMode mode, bool create = false,
                                 bool unicode = false);
  // Opens `path` for reading its lines as text of the code page (UTF-8): a file that starts
  // with a UTF-16 or UTF-32 mark (either byte order) is decoded by it, the mark left out; any
  // other file, one with the UTF-8 mark included, gives its bytes as they are. Throws a
  // Failure with the system's text when the file cannot be opened.
  static TextStream OpenTextFileByMark(const std::string& path);
  // A stream that writes lines in ASCII mode into `file`, already open for writing, each
  // ending with `line_end`; with `unicode` in UTF-16 little-endian after its mark instead.
  static TextStream WriteTo(FileHandle file, LineEnd line_end = LineEnd::kCrLf,
                            bool unicode = false);
  // A stream that keeps the first `max_lines` lines written in memory, as UTF-8 text without
  // their ends, and writes no file. A line past them marks it full (Full) and is dropped;
  // Write, which writes bytes rather than lines, must not be used on it.
  static TextStream Capture(std::size_t max_lines);

  TextStream(TextStream&&) noexcept = default;
  TextStream& operator=(TextStream&&) noexcept = default;
  // Closes the stream; a write failure at this point is lost, so writers call Close().
  ~TextStream();

  // True when no character is left to read.
  bool AtEndOfStream() { return begin_ >= end_ && !Fill(); }
  // True when the file's end has been read and no character is left: AtEndOfStream as far as
  // it is known without reading. Leaves the line read last valid.
  bool EndReached() const { return eof_ && begin_ >= end_; }
  // The next line without its terminator; valid until the next call. A last line without a
  // terminator is returned too. Throws on a read failure.
  std::string_view ReadLine() {
    // Most lines end with LF alone in a buffer without CRs: find those without the general
    // search.
    if (!buffer_has_cr_ && scanned_ == 0) {
      const char* from = buffer_.data() + begin_;
      if (const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_))) {
        begin_ += static_cast<std::size_t>(lf - from) + 1;
        return {from, static_cast<std::size_t>(lf - from)};
      }
    }
    return ReadLineAnyEnd();
  }
  // Reads up to `max_lines` lines that end in LF alone and writes each to `out` with its line
  // end, as ReadLine and WriteLine would, in one pass over the read buffer: lines the join
  // writes unchanged but for their end. Takes only whole lines already read, and none when
  // the buffer holds a CR or `out` is not a plain file; stops at a line that would not fit in
  // `out`'s buffer. Returns the number of lines; 0 leaves the next line to ReadLine.
  long CopyLfLines(long max_lines, TextStream& out);

  // Passes over up to `max_lines` lines that end in CR LF without handing them out: lines
  // that a join writes unchanged, so they can be copied as they lie in the file (see
  // TakePassed). Before each read while bytes passed over wait, `before_read` runs, to take
  // them while they are still at hand. Stops before a line that ends in CR or LF alone or has
  // no terminator; that line's start may have been passed over as well, but at least its last
  // byte is left to read. Returns the number of whole lines passed; 0 for a stream that
  // decodes its file. Throws on a read failure, and what `before_read` throws.
  long PassCrLfLines(long max_lines, const std::function<void()>& before_read);

  // Where the bytes passed over since the last call lie in the file: the file's own bytes,
  // exactly as a join writes them.
  struct PassedBytes {
    std::uint64_t offset = 0;
    std::size_t size = 0;
    const char* at_hand = nullptr;  // the bytes when still in the buffer, valid until a read
  };
  PassedBytes TakePassed();

  // Writes `text` and the line end.
  void WriteLine(std::string_view text) {
    if (plain_ && buffer_.size() + text.size() + 2 <= kBufferSize) {
      buffer_.append(text);
      buffer_.append(LineEndText());
      return;
    }
    WriteLineAnyWay(text);
  }
  // Writes `count` empty lines.
  void WriteBlankLines(int count);
  // The end of every line written.
  LineEnd line_end() const { return lf_only_ ? LineEnd::kLf : LineEnd::kCrLf; }
  // Its bytes, before any encoding.
  std::string_view LineEndText() const { return LineEndBytes(line_end()); }
  // True for a stream made by Capture.
  bool capturing() const { return capturing_; }
  // The lines a capturing stream kept, and whether a line was dropped for want of room.
  const std::vector<std::string>& captured() const { return captured_; }
  bool Full() const { return full_; }
  // Writes `text` as it is.
  void Write(std::string_view text);
  // Writes `bytes`, already in the file's encoding (UTF-16 for a stream in Unicode mode), as
  // they are: text converted piece by piece, so that no character forms across two pieces.
  void WriteEncoded(std::string_view bytes);
  // Hands everything written so far to the file.
  void Flush();
  // How many bytes written are still waiting in memory for the next flush.
  std::size_t UnflushedBytes() const { return writing_ ? buffer_.size() : 0; }
  // Hands everything written so far to the file, then has the kernel copy `size` bytes of the
  // file open at `from_fd`, starting at `offset`, after them, without their passing through
  // memory. Returns how many it copied: fewer, down to none, where the kernel cannot copy
  // between these two files (another file system, a file system without the copy) or the
  // input ended early. The caller writes the rest. Throws only when the flush fails.
  std::size_t CopyFromFile(int from_fd, std::uint64_t offset, std::size_t size);
  // True when bytes already in memory are better copied by the kernel than written: on a
  // network file system, where the server copies them without their crossing the network
  // again. Elsewhere the kernel's copy reads the page cache a second time, which cost a
  // vertical join of CR LF files 40% more than writing the bytes read (ext4).
  bool PrefersKernelCopy() const;
  // Flushes and closes; throws when the last writes fail.
  void Close();

  // The open descriptor, for identity checks.
  int fd() const { return file_.get(); }
  // The file read, as it was opened.
  const FileIdentity& id() const { return id_; }
  // True when the file read is a stream (a pipe, a terminal), whose bytes can be read once.
  bool is_stream() const { return stream_; }

 private:
  static constexpr std::size_t kBufferSize = kFileBufferSize;

  // How the bytes on disk become the text in memory.
  enum class Decoding { kNone, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

  TextStream() = default;
  // Opens `path` for reading. With `by_mark` a UTF-16 or UTF-32 mark at the start turns
  // decoding on, and `unicode` also decodes an unmarked file as UTF-16 little-endian; without
  // it (ASCII mode) the bytes come as they are, marks included.
  static TextStream OpenForReading(const std::string& path, bool unicode, bool by_mark);
  // Reads more text after what is left in the buffer; false at the end. Throws on failure.
  bool Fill();
  // Fill for a decoded file.
  bool FillDecoded();
  // After the first read: turns decoding on when the file's mark (or Unicode mode) asks for
  // it, moving what was read to the undecoded bytes. False for a file read as it is.
  bool StartDecodingByMark();
  std::string_view ReadLineAnyEnd();
  void Append(std::string_view bytes);
  // WriteLine for a stream that encodes or captures, or a line that fills the buffer.
  void WriteLineAnyWay(std::string_view text);

  FileHandle file_;
  FileIdentity id_;
  bool stream_ = false;
  bool server_copies_ = false;  // written on a network file system that copies on its side
  bool unicode_ = false;
  bool writing_ = false;
  bool plain_ = true;     // lines go to the buffer as they are: not encoded, not captured
  bool lf_only_ = false;  // lines end with LF rather than CR LF
  bool capturing_ = false;
  bool full_ = false;
  std::size_t capture_room_ = 0;
  std::vector<std::string> captured_;
  bool eof_ = false;
  std::string buffer_;
  std::size_t begin_ = 0;            // next unread byte of buffer_
  std::size_t end_ = 0;              // end of the read bytes in buffer_
  std::size_t scanned_ = 0;          // bytes after begin_ already known to hold no terminator
  std::uint64_t buffer_offset_ = 0;  // where in the file buffer_ starts, when not decoding
  std::uint64_t passed_from_ = 0;    // the bytes passed over and not yet taken, in the file
  std::uint64_t passed_to_ = 0;
  bool buffer_has_cr_ = true;
  bool mark_unread_ = false;  // the first read has yet to tell the file's mark
  Decoding decoding_ = Decoding::kNone;
  std::string raw_;           // bytes read but not yet decoded, at its start
  std::size_t raw_kept_ = 0;  // how many: a unit cut by the end of the last read
};

// The kernel's copy between two files (copy_file_range). A test puts another in its place,
// which streams then prefer on any file system, to see a join copy and fall back; returns the
// one it replaces.
using KernelCopy = ssize_t (*)(int, off64_t*, int, off64_t*, std::size_t, unsigned);
KernelCopy ReplaceKernelCopy(KernelCopy copy);

}  // namespace weftline
