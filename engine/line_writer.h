#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/encodings.h"
#include "engine/file_handle.h"
#include "engine/text_conversion.h"
#include "host/join_options.h"

namespace weftline {

// Lines written to an open file through one reused buffer, each ending with the chosen line
// end: as their bytes are, or in UTF-16 little-endian after its mark.
class LineWriter {
 public:
  // Writes into `file`, already open for writing, each line ending with `line_end` (with
  // kKeep, as its writer says: see WriteLine); with `unicode` in UTF-16 little-endian after its
  // mark.
  explicit LineWriter(FileHandle file, LineEnd line_end = LineEnd::kCrLf, bool unicode = false);
  LineWriter(LineWriter&&) noexcept = default;
  LineWriter& operator=(LineWriter&&) noexcept = default;
  // Flushes what is left; a write failure at this point is lost, so writers call Close().
  ~LineWriter();

  // Has the text written from now on, UTF-8, written in `encoding` after its mark
  // (Encoding::output_mark). Called before anything is written.
  void EncodeAs(const Encoding& encoding);
  // The characters written as "?" so far because the encoding cannot hold them.
  std::uint64_t UnwritableCharacters() const {
    return encoder_ ? encoder_->unwritable_characters() : 0;
  }

  // Writes `text` and the line end.
  void WriteLine(std::string_view text) {
    if (!AppendLineIfRoom(text)) WriteLineAnyWay(text, end_text_);
  }
  // Writes `text` and `end`, a line's own end (or none) before any encoding.
  void WriteLine(std::string_view text, std::string_view end) {
    if (!AppendLineIfRoom(text, end)) WriteLineAnyWay(text, end);
  }
  // Puts `text` and `end` (by default the line end) into the buffer when the writer writes
  // bytes as they are and they fit; false, writing nothing, otherwise.
  bool AppendLineIfRoom(std::string_view text) {
    if (!plain_ || buffer_.size() + text.size() + end_text_.size() > kFileBufferSize) return false;
    buffer_.append(text);
    buffer_.append(end_text_);
    return true;
  }
  bool AppendLineIfRoom(std::string_view text, std::string_view end) {
    if (!plain_ || buffer_.size() + text.size() + end.size() > kFileBufferSize) return false;
    buffer_.append(text);
    buffer_.append(end);
    return true;
  }
  // True when lines go to the file as their bytes are, not encoded.
  bool plain() const { return plain_; }
  // The end of every line written, and its bytes before any encoding.
  LineEnd line_end() const { return line_end_; }
  std::string_view LineEndText() const { return end_text_; }
  // Writes `text` as it is (encoded in UTF-16, or the encoding of EncodeAs, when the writer is).
  void Write(std::string_view text);
  // Writes `bytes`, already in the file's encoding, as they are: text converted piece by
  // piece, so that no character forms across two pieces.
  void WriteEncoded(std::string_view bytes);
  // Hands everything written so far to the file.
  void Flush();
  // How many bytes written are still waiting in memory for the next flush.
  std::size_t UnflushedBytes() const { return buffer_.size(); }
  // How many bytes went to the descriptor so far, also those of a write that failed.
  std::uint64_t HandedOver() const { return handed_over_; }
  // Forgets the bytes waiting in memory, after a failed write that a cut-back follows.
  void Discard() { buffer_.clear(); }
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
  // The open descriptor.
  int fd() const { return file_.get(); }

 private:
  // WriteLine for a writer that encodes, or a line that fills the buffer.
  void WriteLineAnyWay(std::string_view text, std::string_view end);
  // Writes `bytes` to the file, all of them; throws a Failure when it cannot.
  void WriteOut(std::string_view bytes);

  FileHandle file_;
  bool server_copies_ = false;  // written on a network file system that copies on its side
  bool plain_ = true;           // bytes go to the buffer as they are, not encoded
  LineEnd line_end_ = LineEnd::kCrLf;
  std::string_view end_text_;
  std::string buffer_;
  std::uint64_t handed_over_ = 0;
  std::optional<TextEncoder> encoder_;  // the encoding of EncodeAs, unless UTF-8
};

// The kernel's copy between two files (copy_file_range). A test puts another in its place to
// see a join copy and fall back; whether a writer prefers the copy stays its own choice
// (PrefersKernelCopy). Returns the one it replaces.
using KernelCopy = ssize_t (*)(int, off64_t*, int, off64_t*, std::size_t, unsigned);
KernelCopy ReplaceKernelCopy(KernelCopy copy);

// The type of the file system that holds the file open at `fd` (statfs's f_type); 0 when the
// system cannot tell. A test puts another in its place to have the files that writers open
// from then on lie on a file system it cannot mount, such as a network one; returns the one it
// replaces.
using FileSystemTypeOf = long (*)(int fd);
FileSystemTypeOf ReplaceFileSystemType(FileSystemTypeOf type_of);

// True for a file system type whose server copies a range of a file for the kernel's copy (NFS
// 4.2, SMB 3): there the kernel's copy spares the bytes a second trip over the network.
bool IsServerCopyingFileSystem(long type);

}  // namespace weftline
