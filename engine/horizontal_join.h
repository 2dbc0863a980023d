#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/text_stream.h"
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
// move left on those rows. The lines of every file are counted first; then the rows are
// written, each file read through its own share of `limits` (files beyond it are held whole).
// The output is written in UTF-16 when the last file counted carries a UTF-16 or UTF-32 mark,
// else as the lines' own bytes.
// A file that changes between the counting and the writing gives at most the lines counted,
// and nothing more once it has no more; the rows counted are all written. Failures are
// reported through `trap`, the Start Joining command's, naming the file they concern: a file
// that cannot be read is skipped from there on, and a failed write ends the writing. Returns
// false when the writing ended so, the output then holding the rows written before. A stop
// asked for while the lines are counted ends the join with nothing written; one asked for
// while the rows are written ends it with the rows written so far.
bool JoinFilesHorizontal(const std::string& output_path, JoinWindow& window, ErrorTrap& trap,
                         Pacer& pacer, const SideBySideLimits& limits = {});

// Writes `text` as output row `row`: row 1 (or less) creates or empties the file, later rows
// append, in Unicode mode when `unicode` is set. The stream stays open in `stream` between
// rows and is flushed whenever the join yields, so the file on disk is complete up to the
// last row whenever anything else can run.
void WriteOutputRow(std::string_view text, const std::string& path, long row, bool unicode,
                    std::optional<TextStream>& stream);

}  // namespace weftline
