#include "engine/join_progress.h"

#include "common/failure.h"
#include "common/paths.h"

namespace weftline {

void ShowFileShare(JoinControls& window, int file) {
  const int rows = window.RowCount();
  if (rows == 0) throw Failure("Division by zero");
  window.SetProgressValue(static_cast<double>(file) / rows * 100.0);
}

UserText ProcessingText(std::string_view path) {
  return UserText("Processing: ", FileNameFromPath(path));
}

}  // namespace weftline
