#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_identity.h"
#include "engine/file_handle.h"
#include "engine/line_writer.h"
#include "host/join_options.h"

namespace weftline {

// A row of output kept in memory: its text without the line end, and where the separators
// between the files' fields stand in it (the start and length of each, in bytes).
struct KeptRow {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> separators;

  bool operator==(const KeptRow&) const = default;
};

// What a join's output is at one moment, to tell whether a path leads to it: the one answer to
// "is this path the output?" for the check of a request, both joins and the command line.
// JoinOutput::Identity makes it.
class OutputIdentity {
 public:
  // Nothing is the output.
  OutputIdentity() = default;

  // True when `path` (its links followed) is the output; when a link or other file is at the
  // output's name before the output is made, also when `path`'s own last name is that file: the
  // link is the output's place, never the file it leads to. When nothing is at the name yet,
  // true when `path` names that place, the output folder and the output's name. Never fails.
  bool Is(const std::string& path) const;
  // True when the file open as `file` is the output.
  bool Is(const FileIdentity& file) const { return file_ && *file_ == file; }

 private:
  friend class JoinOutput;

  std::optional<FileIdentity> file_;
  bool own_name_ = false;  // a path's own last name counts too
  // When nothing is at the output's name: the output folder and the name.
  std::optional<FileIdentity> folder_;
  std::string name_;
};

// The output of a join: a file in the held output folder, standard output, or rows kept in
// memory for a preview. It is opened by the first write and kept open to the end of the run:
// every later file is written through the same descriptor, so nothing done to its name
// meanwhile sends the rest elsewhere. Failures throw a Failure naming it.
class JoinOutput {
 public:
  // The output file at `output_path`, each line ending with `line_end`. Its folder is opened
  // now and held to the end (see OutputFolder); throws a Failure naming the folder when it
  // cannot be opened.
  explicit JoinOutput(std::string output_path, LineEnd line_end = LineEnd::kCrLf)
      : folder_(std::in_place, std::move(output_path)),
        name_(folder_->output_path()),
        line_end_(line_end) {}
  // The stream already open at `fd` (standard output), named `name` in reports. It is
  // written as it goes: it cannot be cut back, and it has no name to check.
  static JoinOutput ToStream(int fd, std::string name, LineEnd line_end);
  // The first `max_rows` rows, kept in memory.
  static JoinOutput InMemory(std::size_t max_rows, LineEnd line_end);

  const std::string& path() const { return name_; }

  // For an output file in a folder (the others have none and take these as done): takes the
  // folder's lock without waiting, false when another run holds it (OutputFolder::TryLock);
  // deletes the old output quietly (OutputFolder::DeleteOutputQuiet); and why what that left
  // at the name may not be written over (OutputFolder::OverwriteProblem).
  bool in_folder() const { return folder_.has_value(); }
  bool TryLock() { return !folder_ || folder_->TryLock(); }
  void DeleteOldOutputQuiet() {
    if (folder_) folder_->DeleteOutputQuiet();
  }
  std::optional<JoinRefusal> OverwriteProblem() const {
    return folder_ ? folder_->OverwriteProblem() : std::nullopt;
  }
  bool is_open() const { return writer_.has_value() || open_in_memory_; }
  // Creates the file, or empties the one there; never through a link at its name. With
  // `unicode` the lines are written in UTF-16 little-endian after its mark.
  void Open(bool unicode = false);
  // Has the file opened from now on written in `encoding` (LineWriter::EncodeAs): its mark
  // first, then the text, UTF-8, encoded; null writes as Open's `unicode` says.
  void WriteAs(const Encoding* encoding) { encoding_ = encoding; }
  const Encoding* encoding() const { return encoding_; }
  // The characters written as "?" so far (LineWriter::UnwritableCharacters).
  std::uint64_t UnwritableCharacters() const {
    return writer_ ? writer_->UnwritableCharacters() : 0;
  }
  // The open file's writer, for an output that is not kept in memory.
  LineWriter& writer() { return *writer_; }
  // The open file's identity.
  const FileIdentity& id() const { return id_; }
  // What the output is now, for every "is this the output?": the open file; before it is made,
  // what is at its name (a link there not followed) or, when nothing is, its place; the file or
  // pipe open at a stream's descriptor. Nothing is the output of rows kept in memory, nor a
  // terminal or other device a stream writes to. Never fails.
  OutputIdentity Identity() const;
  // Identity().Is(path).
  bool IsFile(const std::string& path) const { return Identity().Is(path); }
  // True when rows are kept in memory rather than written.
  bool in_memory() const { return fd_ < 0 && !folder_; }
  LineEnd line_end() const { return line_end_; }
  // True when the output was opened to be written in UTF-16.
  bool unicode() const { return unicode_; }

  // Writes `text` and the line end; an output kept in memory keeps it as a row.
  void WriteLine(std::string_view text) {
    if (writer_) return writer_->WriteLine(text);
    if (encoding_ && encoding_->encode_as != "UTF-8") return KeepRow(AsWritten(text), {});
    KeepRow(text, {});
  }
  // With kept line ends (LineEnd::kKeep): writes `text` and `end`, its own end, which is empty
  // for a last line without one: the next line written then goes on the same line (in memory,
  // the same row).
  void WriteLine(std::string_view text, std::string_view end);
  // With kept line ends: notes that lines written past WriteLine (copied as they lie) went in,
  // the last of them ending with `end`.
  void NoteLineEnd(std::string_view end) {
    line_open_ = end.empty();
    if (!end.empty()) made_end_ = end;
  }
  // Writes a line the join makes itself (a banner, an added empty line). With kept line ends it
  // stands on a line of its own: a line left without an end is ended first, as the last line
  // written that had an end (CR LF before any); and it ends with `end` when given, else as that
  // line.
  void WriteMadeLine(std::string_view text, std::string_view end = {});
  // Keeps a row in memory with its separators; a row past the room marks the output full
  // and is dropped.
  void KeepRow(std::string_view text, std::vector<std::pair<std::size_t, std::size_t>> separators);
  // The rows kept, and whether one was dropped for want of room: the join has shown all it
  // may.
  const std::vector<KeptRow>& rows() const { return rows_; }
  bool Full() const { return full_; }

  // Hands what was written to the file, so whatever runs next finds it complete up to here.
  void Flush();
  // Where the next byte written will lie in the file.
  std::uint64_t Position() const;
  // Takes everything from `position` on back out of the file; the next write lands there.
  void CutBackTo(std::uint64_t position);
  // Notes that what was written so far ends with the `count`th whole file or row: a failed
  // write cuts the output back to such a mark (CutBackToWhole).
  void MarkWhole(std::uint64_t count);
  // After a write failed: forgets what waits in memory and cuts the file back to the last mark
  // that reached it whole (none: to empty), as a stop would. With `lines_are_pieces` every line
  // end written ends a piece (a row), and the lines that reached the file whole after that mark
  // stay too. Gives how many whole files or rows the output holds now. A stream cannot be cut
  // back: it gives how many went out whole as of the marks, and whether more followed
  // (stream_bytes() says how much went out). Throws a Failure naming the output when the file
  // cannot be cut back.
  std::uint64_t CutBackToWhole(bool* part_follows = nullptr, bool lines_are_pieces = false);
  // The bytes handed to a stream so far.
  std::uint64_t stream_bytes() const { return writer_ ? writer_->HandedOver() : 0; }
  // Checks that the output's name still leads to the open file: a name moved, removed or
  // replaced by another file or a link ends the run.
  void CheckName() const;
  // Flushes, checks the name and closes the file.
  void Close();
  // The above do nothing before the file is opened, and the last four nothing for a stream or
  // memory but flush.

 private:
  // `text` as the output's encoding (WriteAs) writes it, read back: what a row kept in memory
  // shows, "?" for each character it cannot hold.
  std::string AsWritten(std::string_view text) const;

  JoinOutput(std::string name, int fd, LineEnd line_end, std::size_t max_rows)
      : name_(std::move(name)), line_end_(line_end), fd_(fd), max_rows_(max_rows) {}

  std::optional<OutputFolder> folder_;
  std::string name_;
  LineEnd line_end_ = LineEnd::kCrLf;
  int fd_ = -1;  // the stream written, when not a folder's file
  // With kept line ends: the end of the last line written that had one, and whether the last
  // line written had none.
  std::string_view made_end_ = LineEndBytes(LineEnd::kKeep);
  bool line_open_ = false;
  bool unicode_ = false;
  const Encoding* encoding_ = nullptr;
  std::optional<LineWriter> writer_;
  FileIdentity id_;
  // Where the whole files or rows written end, and how many, from the last one known to be
  // handed over on.
  std::deque<std::pair<std::uint64_t, std::uint64_t>> marks_;
  // Kept in memory.
  std::size_t max_rows_ = 0;
  bool open_in_memory_ = false;
  bool full_ = false;
  std::vector<KeptRow> rows_;
};

}  // namespace weftline
