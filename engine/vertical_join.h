#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_handle.h"
#include "engine/text_stream.h"
#include "host/error_report.h"
#include "host/host.h"
#include "host/pacer.h"

namespace weftline {

// The output of a join: a file in the held output folder, standard output, or lines kept in
// memory for a preview. It is opened by the first write and kept open to the end of the run:
// every later file is written through the same descriptor, so nothing done to its name
// meanwhile sends the rest elsewhere. Failures throw a Failure naming it.
class JoinOutput {
 public:
  // The output file in `folder`, each line ending with `line_end`.
  explicit JoinOutput(const OutputFolder& folder, LineEnd line_end = LineEnd::kCrLf)
      : folder_(&folder), name_(folder.output_path()), line_end_(line_end) {}
  // The stream already open at `fd` (standard output), named `name` in reports. It is
  // written as it goes: it cannot be cut back, and it has no name to check.
  static JoinOutput ToStream(int fd, std::string name, LineEnd line_end);
  // The first `max_lines` lines, kept in memory (TextStream::Capture).
  static JoinOutput InMemory(std::size_t max_lines, LineEnd line_end);

  const std::string& path() const { return name_; }
  bool is_open() const { return stream_.has_value(); }
  // Creates the file, or empties the one there; never through a link at its name. With
  // `unicode` the lines are written in UTF-16 little-endian after its mark.
  void Open(bool unicode = false);
  // The open file's stream and identity.
  TextStream& stream() { return *stream_; }
  const FileId& id() const { return id_; }
  // True when the file at `path` (links followed) is the output: the open file, or before it
  // is made, what is at its name (a link there not followed) or, when nothing is, its place.
  // Never fails.
  bool IsFile(const std::string& path) const;
  // True when lines are kept in memory rather than written.
  bool in_memory() const { return fd_ < 0 && !folder_; }
  // True when an output kept in memory had to drop a line: the join has shown all it may.
  bool Full() const { return stream_ && stream_->Full(); }
  LineEnd line_end() const { return line_end_; }
  // True when the output was opened to be written in UTF-16.
  bool unicode() const { return unicode_; }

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
  // The above do nothing before the file is opened, and the last four nothing for a stream or
  // memory but flush.

 private:
  JoinOutput(std::string name, int fd, LineEnd line_end, std::size_t max_lines)
      : name_(std::move(name)), line_end_(line_end), fd_(fd), max_lines_(max_lines) {}

  const OutputFolder* folder_ = nullptr;
  std::string name_;
  LineEnd line_end_ = LineEnd::kCrLf;
  int fd_ = -1;  // the stream written, when not a folder's file
  std::size_t max_lines_ = 0;
  bool unicode_ = false;
  std::optional<TextStream> stream_;
  FileId id_;
};

// What a vertical join does to each file beyond the two check boxes.
struct AppendOptions {
  // Lines of this file left out at its start, counted before blank lines are removed.
  int skip_lines = 0;
  // A line written before the file's lines, when set.
  std::optional<std::string> banner;
  // When set, made true once the file has a line to give.
  bool* gave_line = nullptr;
};

// The banner line for the file at `path`, row `row`: `pattern` with {name} replaced by the
// file's name, {path} by `path` and {n} by `row`. Always one line: a line feed or carriage
// return in it is written as "\n" or "\r".
std::string BannerText(std::string_view pattern, std::string_view path, int row);

// Appends the lines of `input` to `output`, each ending with the output's line end; the first
// file opens the output. `options` may put a banner line first and leave out the file's first
// lines. With `add_enter` one empty line follows the file, however few lines it gave; with
// `remove_blank` lines that are empty or all spaces are left out. An output kept in memory that
// is full ends the file at once. Every 1000th line updates the status text and may
// yield; a stop asked for there takes this file back out of the output and ends the call. A
// failure is reported as Main.JoinFilesFSO, naming the file it concerns, and ends this file;
// what was written stays. Returns false when the output could not be opened or written, or its
// name no longer leads to it: that failure would recur with every later file, so the caller
// joins no more. `in_output`, when given, tells whether anything of this file is in the output
// afterwards (a file that failed after some of its lines went in is; one taken back out by a
// stop is not).
bool AppendFileToOutput(const std::string& input, JoinOutput& output, bool add_enter,
                        bool remove_blank, JoinControls& window, Pacer& pacer,
                        const AppendOptions& options = {}, bool* in_output = nullptr);

// The vertical join of the window's rows, in list order, into `output`: every file appended by
// AppendFileToOutput with the check boxes read before it, the further `options` applied (a
// banner before each file; the first `skip_lines` lines of every file after the first one that
// gives a line left out), progress shown file by file, yields between files. Failures of the
// loop itself are reported through `trap`, the Start Joining command's. An output kept in
// memory that is full ends the join. Closes the output at the end. Returns false when the
// output failed, which ends the join at once. `tally`, when given, learns how many files the
// join set out to join and how many are in the output at its end (after a failed output: as of
// the last flush).
bool JoinFilesVertically(JoinOutput& output, JoinControls& window, ErrorTrap& trap, Pacer& pacer,
                         const JoinOptions& options, JoinTally* tally = nullptr);

}  // namespace weftline
