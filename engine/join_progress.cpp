/*
 * Turns a file's place in the join list into a progress percentage, and builds the "Processing:"
 * text from the file's name.
 */
#include "engine/join_progress.h"

#include "common/failure.h"
#include "common/paths.h"

namespace weftline {

void ShowFileShare(JoinRequest& rows, JoinProgress& progress, int file) {
  const int count = rows.RowCount();
  if (count == 0) throw Failure("Division by zero");
  // File 3 of a 4-row list gives 75.
  progress.SetProgressValue(static_cast<double>(file) / count * 100.0);
}

UserText ProcessingText(std::string_view path) {
  return UserText("Processing: ", FileNameFromPath(path));
}

}  // namespace weftline
