#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/join_output.h"
#include "host/encoding_notes.h"
#include "host/host.h"

namespace weftline {

// The start of what Start Joining would write, made without writing anything. The window words
// it.
struct JoinPreview {
  // The first rows of the output, decoded to UTF-8, each without its line end, with where
  // the separators stand in it.
  std::vector<KeptRow> rows;
  // True when the join would write more rows than `rows` holds.
  bool more = false;
  // True when the output would be written in UTF-16 little-endian; else in the files' own bytes.
  bool unicode = false;
  // How each file would be read, in the list's order (the files that could be read).
  std::vector<FileReading> readings;
  // The encoding the output would be written in (Encoding::name), or empty when it would be
  // written as `unicode` says.
  std::string output_encoding;
  // The line end every row would end with.
  LineEnd line_end = LineEnd::kCrLf;
  // The failure of each file that could not be read; the preview left it out.
  std::vector<FailureParts> problems;
  // Set instead of rows when the join would refuse to run.
  std::optional<JoinRefusal> refusal;
};

// Runs the join that `request` asks for (its rows, direction, separator, check boxes and
// Options()) through the same engine into memory, stopping after `max_rows` output rows,
// once the request has passed the checks that Start Joining makes (but for the output folder,
// which the preview does not need). Shows no progress, reports nothing and writes no file;
// yields through `pump`.
JoinPreview PreviewJoin(JoinRequest& request, EventPump& pump, int max_rows);

}  // namespace weftline
