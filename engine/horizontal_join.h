#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/text_stream.h"
#include "engine/vertical_join.h"
#include "host/error_report.h"
#include "host/host.h"
#include "host/pacer.h"

namespace weftline {

// What the horizontal join may spend on reading its files side by side.
struct SideBySideLimits {
  // Bytes of read buffers shared among the files read side by side (a line longer than its
  // file's share still grows that file's buffer).
  std::size_t buffer_budget = 32 * 1024 * 1024;
  // How many files may be open at once; none: as many as the open-file limit leaves room for,
  // after raising it to its hard limit when the list needs that.
  std::optional<std::size_t> open_files;
};

// Puts line r of every listed file side by side on output row r, with the selected separator
// between each two; a file that has run out adds neither text nor separator, so later files
// move left on those rows, unless `align_columns` is set: then it adds an empty text and its
// separator, and every row has a field for every file. The lines of every file are counted
// first; then the rows are written, each file read through its own share of `limits` (files
// beyond it, and streams, are held whole). An output kept in memory skips the counting and ends
// when it is full or every file has run out.
// The output is written in UTF-16 when the last file counted carries a UTF-16 or UTF-32 mark,
// else as the lines' own bytes; each row ends with the output's line end.
// A file that changes between the counting and the writing gives at most the lines counted,
// and nothing more once it has no more; the rows counted are all written. Failures are
// reported through `trap`, the Start Joining command's, naming the file they concern: a file
// that cannot be read is skipped from there on, and a failed write ends the writing. Returns
// false when the writing ended so, the output then holding the rows written before. A stop
// asked for while the lines are counted ends the join with nothing written; one asked for
// while the rows are written ends it with the rows written so far. The output is closed at
// the end. `tally`, when given, gets the files set out to join, those that went into the rows
// and the rows written (its end is left to the caller).
bool JoinFilesHorizontal(JoinOutput& output, JoinWindow& window, ErrorTrap& trap, Pacer& pacer,
                         bool align_columns, const SideBySideLimits& limits = {},
                         JoinTally* tally = nullptr);

// The same into the file at `output_path`, its folder held for the call, rows ending in CR LF
// and later files moving left.
bool JoinFilesHorizontal(const std::string& output_path, JoinWindow& window, ErrorTrap& trap,
                         Pacer& pacer, const SideBySideLimits& limits = {});

}  // namespace weftline
