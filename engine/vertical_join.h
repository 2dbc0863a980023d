#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/join_output.h"
#include "engine/text_reading.h"
#include "host/error_report.h"
#include "host/host.h"
#include "host/pacer.h"

namespace weftline {

// What a vertical join does to each file beyond the two check boxes.
struct AppendOptions {
  // Lines of this file left out at its start, counted before blank lines are removed.
  int skip_lines = 0;
  // A line written before the file's lines, when set.
  std::optional<std::string> banner;
  // When set, made true once the file has a line to give.
  bool* gave_line = nullptr;
  // A compressed file gives the lines of the text it holds (JoinOptions::decompress).
  bool decompress = false;
  // When set, the file's text is decoded to UTF-8 as this says (LineReader::ConvertText).
  std::optional<UnmarkedReading> convert;
  // When set, receives how reading and writing the file went: its fallback encoding, the bytes
  // it could not read and the characters that could not be written.
  EncodingNotes* notes = nullptr;
};

// The banner line for the file at `path`, row `row`: `pattern` with {name} replaced by the
// file's name, {path} by `path` and {n} by `row`. Always one line: a line feed or carriage
// return in it is written as "\n" or "\r".
std::string BannerText(std::string_view pattern, std::string_view path, int row);

// Appends the lines of `input` to `output`, each ending with the output's line end; the first
// file opens the output. An output that keeps each line's end (LineEnd::kKeep) gets every line
// with the end it has in the file, and a last line without one with none, so that the next
// file's first line follows it; a line the join makes (the banner, the added empty line) stands
// on a line of its own and ends as the file's first line does (the banner) or as the last line
// written that had an end, CR LF before any (see JoinOutput::WriteMadeLine). `options` may put a
// banner line first and leave out the file's first lines. With `add_enter` one empty line follows
// the file, however few lines it gave; with `remove_blank` lines that are empty or all spaces are
// left out. An output kept in memory that is full ends the file at once. Every 1000th line updates
// the status text and may yield; a stop asked for there takes this file back out of the output and
// ends the call. A failure is reported as Main.JoinFilesFSO, naming the file it concerns, and ends
// this file; what was written stays. Returns false when the output could not be opened or written,
// or its name no longer leads to it: that failure would recur with every later file, so the caller
// joins no more. `in_output`, when given, tells whether anything of this file is in the output
// afterwards (a file that failed after some of its lines went in is; one taken back out by a
// stop is not). The status text goes to `progress`, the reports to `reports`.
bool AppendFileToOutput(const std::string& input, JoinOutput& output, bool add_enter,
                        bool remove_blank, JoinProgress& progress, ErrorReportSink& reports,
                        Pacer& pacer, const AppendOptions& options = {}, bool* in_output = nullptr);

// The vertical join of the rows of `request`, in list order, into `output`: every file appended
// by AppendFileToOutput with the check boxes of `request` read before it, the further `options`
// applied (a banner before each file; the first `skip_lines` lines of every file after the first
// one that gives a line left out), progress shown file by file, yields between files. Failures of
// the loop itself are reported through `trap`, the Start Joining command's. An output kept in
// memory that is full ends the join. Closes the output at the end. Returns false when the
// output failed, which ends the join at once. `tally`, when given, learns how many files the
// join set out to join and how many are in the output at its end (after a failed output: as of
// the last flush). Progress goes to `progress`; the files' own reports go where `trap`'s go.
bool JoinFilesVertically(JoinOutput& output, JoinRequest& request, JoinProgress& progress,
                         ErrorTrap& trap, Pacer& pacer, const JoinOptions& options,
                         JoinTally* tally = nullptr);

}  // namespace weftline
