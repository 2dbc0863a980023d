#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/file_handle.h"
#include "engine/text_stream.h"
#include "host/host.h"
#include "host/pacer.h"

namespace weftline {

// The output of a vertical join, kept open across its files: the first file creates it in the
// held output folder and every later one is written through the same descriptor, so nothing
// done to its name meanwhile sends the rest elsewhere. Failures throw a Failure naming it.
class JoinOutput {
 public:
  explicit JoinOutput(const OutputFolder& folder) : folder_(folder) {}

  const std::string& path() const { return folder_.output_path(); }
  bool is_open() const { return stream_.has_value(); }
  // Creates the file, or empties the one there; never through a link at its name.
  void Open();
  // The open file's stream and identity.
  TextStream& stream() { return *stream_; }
  const FileId& id() const { return id_; }

  // Hands what was written to the file, so whatever runs next finds it complete up to here.
  void Flush();
  // Where the next byte written will lie in the file.
  std::uint64_t Position() const;
  // Takes everything from `position` on back out of the file; the next write lands there.
  void CutBackTo(std::uint64_t position);
  // Checks that the output's name still leads to the open file: a name moved, removed or
  // replaced by another file or a link ends the run.
  void CheckName() const;
  // Flushes, checks the name and closes the file.
  void Close();
  // The above do nothing before the file is opened.

 private:
  const OutputFolder& folder_;
  std::optional<TextStream> stream_;
  FileId id_;
};

// Appends the lines of `input` to `output`, each ending with CR LF; the first file opens the
// output. With `add_enter` one empty line follows the file; with `remove_blank` lines that
// are empty or all spaces are left out. Every 1000th line updates the status text and may
// yield; a stop asked for there takes this file back out of the output and ends the call. A
// failure is reported as Main.JoinFilesFSO, naming the file it concerns, and ends this file;
// what was written stays. Returns false when the output could not be opened or written, or its
// name no longer leads to it: that failure would recur with every later file, so the caller
// joins no more.
bool AppendFileToOutput(const std::string& input, JoinOutput& output, bool add_enter,
                        bool remove_blank, JoinWindow& window, Pacer& pacer);

}  // namespace weftline
