/*
 * Decides how a join reads an input. InputDecoding::For looks at the first bytes for a compressed
 * format and, when it finds one, wraps the descriptor in a Decompressor. OpenInputSource turns
 * that choice into a DecodingSource, or into a FileSource when nothing is decoded. ReadInputStart
 * and ReadWholeInput read through the same choice and fall back to the file's own bytes. A
 * stream's first bytes cannot be read twice, so they are kept and given out again before the
 * descriptor is read.
 */
#include "engine/input_decoding.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/failure.h"
#include "engine/file_handle.h"

namespace weftline {

std::optional<InputDecoding> InputDecoding::For(int fd, bool is_stream, std::size_t memory_limit) {
  std::string start(kCompressionMagicSize, '\0');
  std::size_t have = 0;
  while (have < start.size()) {
    const std::size_t n = is_stream
                              ? ReadSome(fd, start.data() + have, start.size() - have)
                              : ReadSomeAt(fd, start.data() + have, start.size() - have, have);
    if (n == 0) break;
    have += n;
  }
  start.resize(have);
  const Compression format = CompressionOf(start);
  // Only a file may go back to plain descriptor reads. A stream always gets a decoding, because
  // its first bytes are already gone.
  if (format == Compression::kNone && !is_stream) return std::nullopt;
  InputDecoding decoding(fd);
  if (format == Compression::kNone) {
    // Read hands these out first, so the uncompressed stream's text comes through whole.
    decoding.taken_ = std::move(start);
    return decoding;
  }
  // A file's first bytes are still to be read from its descriptor; a stream's were taken.
  decoding.decoder_.emplace(
      format, [fd](char* data, std::size_t size) { return ReadSome(fd, data, size); },
      is_stream ? std::string_view(start) : std::string_view(), memory_limit);
  return decoding;
}

std::size_t InputDecoding::Read(char* data, std::size_t size) {
  if (decoder_) return decoder_->Read(data, size);
  // The kept bytes come first; once `taken_at_` reaches their end, reads go to the descriptor.
  if (taken_at_ < taken_.size()) {
    const std::size_t n = std::min(size, taken_.size() - taken_at_);
    std::memcpy(data, taken_.data() + taken_at_, n);
    taken_at_ += n;
    return n;
  }
  return ReadSome(fd_, data, size);
}

namespace {

// A file's text as InputDecoding reads it.
class DecodingSource final : public ByteSource {
 public:
  DecodingSource(FileHandle file, InputDecoding decoding)
      : file_(std::move(file)), decoding_(std::move(decoding)) {}
  std::size_t Read(char* data, std::size_t size) override { return decoding_.Read(data, size); }
  // Decompressed text lies at no offset of the file, nor does a stream's.
  int OffsetFile() const override { return -1; }
  struct stat Status() const override {
    struct stat st {};
    // Status throws the system's errno instead of returning a partly filled stat.
    if (::fstat(file_.get(), &st) != 0) throw SystemFailure(errno);
    return st;
  }

 private:
  FileHandle file_;
  InputDecoding decoding_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenInputSource(FileHandle file, const struct stat& opened,
                                            bool decompress, std::size_t memory_limit) {
  const bool is_stream = IsStream(opened);
  std::optional<InputDecoding> decoding;
  if (decompress) decoding = InputDecoding::For(file.get(), is_stream, memory_limit);
  // Without a decoding, the reader sees the file's own bytes at their own offsets.
  if (!decoding) return std::make_unique<FileSource>(std::move(file), is_stream);
  return std::make_unique<DecodingSource>(std::move(file), std::move(*decoding));
}

std::string ReadInputStart(const std::string& path, std::size_t size, bool decompress,
                           std::size_t* memory, std::size_t memory_limit) {
  if (memory != nullptr) *memory = 0;
  if (!decompress) return ReadFileStart(path, size);
  struct stat st {};
  const FileHandle file = OpenInput(path, st);
  std::optional<InputDecoding> decoding =
      InputDecoding::For(file.get(), IsStream(st), memory_limit);
  std::string data(size, '\0');
  std::size_t used = 0;
  while (used < size) {
    std::size_t n = 0;
    try {
      n = decoding ? decoding->Read(data.data() + used, size - used)
                   : ReadSome(file.get(), data.data() + used, size - used);
    } catch (const Failure&) {
      // Damage after some text: the start is what came before it, the damage for the reader
      // of the whole text to find.
      if (used == 0) throw;
      break;
    }
    if (n == 0) break;
    used += n;
  }
  data.resize(used);
  // The memory is set only for decoded text, so a file read as it is keeps the 0 set above.
  if (memory != nullptr && decoding) *memory = decoding->MemoryUse();
  return data;
}

MappedVector<char> ReadWholeInput(const std::string& path, bool decompress) {
  if (!decompress) return ReadWholeFile(path);
  struct stat st {};
  const FileHandle file = OpenInput(path, st);
  std::optional<InputDecoding> decoding = InputDecoding::For(file.get(), IsStream(st));
  // A decoding is missing only for a file that is not a stream, whose position For left at its
  // start.
  if (!decoding) return ReadToEnd(file.get());
  MappedVector<char> data;
  data.resize(256 * 1024);
  std::size_t used = 0;
  while (const std::size_t n = decoding->Read(data.data() + used, data.size() - used)) {
    used += n;
    // The buffer is grown as soon as it fills, so the next read always has room: after 256 KiB it
    // grows to 512 KiB. The loop ends only on a read of 0.
    if (used == data.size()) data.resize(data.size() * 2);
  }
  data.resize(used);
  return data;
}

}  // namespace weftline
