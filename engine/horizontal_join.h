#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/join_output.h"
#include "engine/text_file_reader.h"
#include "host/error_report.h"
#include "host/host.h"
#include "host/pacer.h"

namespace weftline {

// What the horizontal join may spend on reading its files side by side.
struct SideBySideLimits {
  // Bytes of read buffers shared among the files read side by side (a line longer than its
  // file's share still grows that file's buffer).
  std::size_t buffer_budget = 32 * 1024 * 1024;
  // How many files may be open at once; none: as many as the process's open-file limit leaves
  // room for (RoomForOpenFiles).
  std::optional<std::size_t> open_files;
};

// Puts line r of every file that `request` lists side by side on output row r, with the
// selected separator between each two; a file that has run out adds neither text nor separator, so
// later files move left on those rows, unless the options align columns
// (JoinOptions::AlignsColumns): then it adds an empty text and its separator, and every row has a
// field for every file. With `quote_fields`, each field that needs it is quoted as CSV (CsvQuoting)
// for the separators in use; with `decompress`, compressed files are read as the text they hold.
// The lines of every file are counted first; then the rows are written, each file read again
// through its own share of `limits`, holding at most its current line. Files beyond that share or
// the room for open files, and streams, are read from a copy of their text in a SpillFile made as
// they are counted; a file whose copy cannot be written is reported and left out. With
// `decompress`, a file whose decoder alone needs more than the budget is reported
// (NeedsMemoryReason) and left out, and a damaged one gives its whole lines before the damage,
// which is reported. An output kept in memory skips the counting and ends when it is full or every
// file has run out. The output is written in UTF-16 when the last file counted carries a UTF-16 or
// UTF-32 mark, each field and separator converted on its own, else as the lines' own bytes; each
// row ends with the output's line end. Between the counting and the writing, `before_writing` runs,
// when given: the moment to replace an old output, which a stop or a failure while counting thus
// leaves in place. Its false, or a stop asked for meanwhile, ends the join with nothing written.
// Failures are reported through `trap`, the Start Joining command's, naming the file they
// concern. A file that cannot be read while the lines are counted is left out. Once the rows
// are being written, a file read again that cannot be read, gives fewer lines than counted, or
// whose identity, size, modification or change time is no longer what the count saw (reported
// as FailureKind::kChangedWhileJoined), ends the join, as does a failed write: the output then
// keeps the whole rows written before, and the call returns false. A stop asked for while the lines
// are counted ends the join with nothing written; one asked for while the rows are written ends it
// with the rows written so far. The output is closed at the end. `tally`, when given, gets the
// files set out to join, those that went into the rows and the rows written (its end is left to
// the caller). Progress goes to `progress`, file by file while the lines are counted.
bool JoinFilesHorizontal(JoinOutput& output, JoinRequest& request, JoinProgress& progress,
                         ErrorTrap& trap, Pacer& pacer, const JoinOptions& options,
                         const SideBySideLimits& limits = {},
                         const std::function<bool()>& before_writing = {},
                         JoinTally* tally = nullptr);

}  // namespace weftline
