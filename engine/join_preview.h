#pragma once

#include <string>
#include <vector>

#include "engine/join_output.h"
#include "host/host.h"

namespace weftline {

// The start of what Start Joining would write, made without writing anything.
struct JoinPreview {
  // The first rows of the output, decoded to UTF-8, each without its line end, with where
  // the separators stand in it.
  std::vector<KeptRow> rows;
  // True when the join would write more rows than `rows` holds.
  bool more = false;
  // How the output would be encoded: "UTF-16 LE" or "the files' own bytes".
  std::string encoding;
  // The line end every row would end with: "CR LF" or "LF".
  std::string line_end;
  // One line per file that could not be read ("PATH: REASON"); the preview left it out.
  std::vector<std::string> problems;
  // Set instead of rows when the join would refuse to run (the refusal's message).
  std::string refusal;
};

// Runs the join that `request` asks for (its rows, direction, separator, check boxes and
// Options()) through the same engine into memory, stopping after `max_rows` output rows,
// once the request has passed the checks that Start Joining makes (but for the output folder,
// which the preview does not need). Shows no progress, reports nothing and writes no file;
// yields through `pump`.
JoinPreview PreviewJoin(JoinRequest& request, EventPump& pump, int max_rows);

}  // namespace weftline
