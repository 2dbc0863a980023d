#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "engine/file_handle.h"
#include "engine/line_reader.h"

namespace weftline {

// Where a text copied into the spill file lies, and the failure that ended the reading of it
// early, if one did (a damaged compressed file: its text up to the damage was copied).
struct SpilledText {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::exception_ptr failure;
};

// One temporary file that holds the texts of several inputs one after another, for a join that
// cannot keep them in memory nor read them in step from their own files (a stream, a
// decompressed text past the read budget). It lies in $TMPDIR (else /tmp) and has no name from
// the moment it is made, so nothing of it stays behind, whatever ends the program.
class SpillFile {
 public:
  SpillFile() = default;
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Copies what `source` gives, to its end, after the texts copied before; the first copy
  // makes the file. A failure of `source` ends the copy and is kept in the result with the
  // text before it. A failure to write (no space left, a file size limit) takes the copy back
  // out and throws a Failure with the system's reason, as does a file that cannot be made.
  SpilledText Copy(ByteSource& source);

  // A source that reads `text` back; `status` is what it tells as its file's status.
  std::unique_ptr<ByteSource> ReadBack(const SpilledText& text, const struct stat& status) const;

  // Up to `size` bytes of `text` from `at` on.
  std::string BytesOf(const SpilledText& text, std::uint64_t at, std::size_t size) const;

 private:
  void Make();

  FileHandle file_;
  std::uint64_t end_ = 0;
};

}  // namespace weftline
