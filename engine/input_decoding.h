#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/decompress.h"
#include "engine/file_handle.h"
#include "engine/line_reader.h"
#include "engine/mapped_vector.h"

namespace weftline {

// How a join reads an input whose compressed form, if any, is to be read as the text it holds:
// the bytes of the file open at a descriptor, decompressed when the file starts as a compressed
// format does. Readers that find none keep reading the descriptor as they always do.
class InputDecoding {
 public:
  // Looks at the first bytes of the file open at `fd`, read from its start. A file (`is_stream`
  // false) is looked at without moving its position; from a stream (a pipe) they are taken.
  // Nothing when the file is not compressed and nothing was taken: the descriptor then reads
  // the file's own bytes, at their own offsets. Throws a Failure when the file cannot be read.
  // A decoder that needs more memory than `memory_limit` fails its first read (Decompressor).
  static std::optional<InputDecoding> For(int fd, bool is_stream,
                                          std::size_t memory_limit = kNoMemoryLimit);

  // Reads up to `size` bytes of the text into `data`; 0 at its end. Throws a Failure with the
  // library's reason when the compressed input is damaged or truncated, or the system's when
  // the file cannot be read.
  std::size_t Read(char* data, std::size_t size);

  // True when the text is decompressed: its bytes are not the file's, so nothing that works
  // on the file's offsets (positioned reads, the kernel's copy) applies to them.
  bool decompressing() const { return decoder_.has_value(); }
  // The decoder's memory (Decompressor::MemoryUse); 0 when the text is not decompressed.
  std::size_t MemoryUse() const { return decoder_ ? decoder_->MemoryUse() : 0; }

 private:
  explicit InputDecoding(int fd) : fd_(fd) {}

  int fd_;
  std::string taken_;  // first bytes taken from a stream that turned out not to be compressed
  std::size_t taken_at_ = 0;
  std::optional<Decompressor> decoder_;
};

// The source of a reader of the file open as `file` (whose status is `opened`): with
// `decompress`, the text it holds when it is compressed (InputDecoding), at no offset of the
// file; otherwise, and for a file that is not compressed, its own bytes (FileSource).
std::unique_ptr<ByteSource> OpenInputSource(FileHandle file, const struct stat& opened,
                                            bool decompress,
                                            std::size_t memory_limit = kNoMemoryLimit);

// Up to `size` first bytes of the text of the input at `path`: of its decompressed text when
// `decompress` is set and the file is compressed. `memory`, when given, receives the decoder's
// memory after those bytes (0 for a file read as it is). Throws on failure, also when the
// decoder needs more than `memory_limit`; a failure after some text ends the text there.
std::string ReadInputStart(const std::string& path, std::size_t size, bool decompress,
                           std::size_t* memory = nullptr,
                           std::size_t memory_limit = kNoMemoryLimit);

// The whole text of the input at `path` (ReadWholeFile, decompressed as above). Throws on
// failure; a damaged compressed file fails after its text up to the damage was read, which is
// lost with it.
MappedVector<char> ReadWholeInput(const std::string& path, bool decompress);

}  // namespace weftline
