#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/text_stream.h"
#include "host/error_report.h"
#include "host/host.h"
#include "host/pacer.h"

namespace weftline {

// Puts line r of every listed file side by side on output row r, with the selected separator
// between each two; a file that has run out adds neither text nor separator, so later files
// move left on those rows. Every file is read whole first; the output is written in UTF-16
// when the last file read carries a UTF-16 or UTF-32 mark, else as the lines' own bytes.
// Failures are reported through `trap`, the Start Joining command's, naming the file they
// concern: a file that cannot be read is skipped, and a failed write ends the writing. Returns
// false when the writing ended so, the output then holding the rows written before.
bool JoinFilesHorizontal(const std::string& output_path, JoinWindow& window, ErrorTrap& trap,
                         Pacer& pacer);

// Writes `text` as output row `row`: row 1 (or less) creates or empties the file, later rows
// append, in Unicode mode when `unicode` is set. The stream stays open in `stream` between
// rows and is flushed whenever the join yields, so the file on disk is complete up to the
// last row whenever anything else can run.
void WriteOutputRow(std::string_view text, const std::string& path, long row, bool unicode,
                    std::optional<TextStream>& stream);

}  // namespace weftline
