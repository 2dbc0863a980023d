#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <utility>

#include "engine/file_handle.h"

namespace weftline {

// Where a reader's bytes come from: a file read through its descriptor today. A source that
// unpacks a compressed file gives bytes that lie at no offset of any file; the paths that copy
// or read again by offset ask OffsetFile and take the bytes read instead when there is none.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `data`; 0 at the end. Throws a Failure when it cannot.
  virtual std::size_t Read(char* data, std::size_t size) = 0;
  // The descriptor of the file in which the bytes read lie at the offsets they were read
  // from, in order from 0; -1 when there is none.
  virtual int OffsetFile() const = 0;
  // The status of the file read now. Throws a Failure when the system cannot tell it.
  virtual struct stat Status() const = 0;
};

// A file's own bytes, read through its descriptor: at their offsets in it, unless the file is
// a stream (a pipe, a terminal), whose bytes can be read once only.
class FileSource final : public ByteSource {
 public:
  FileSource(FileHandle file, bool is_stream) : file_(std::move(file)), is_stream_(is_stream) {}
  std::size_t Read(char* data, std::size_t size) override {
    return ReadSome(file_.get(), data, size);
  }
  int OffsetFile() const override { return is_stream_ ? -1 : file_.get(); }
  struct stat Status() const override;

 private:
  FileHandle file_;
  bool is_stream_;
};

}  // namespace weftline
