#pragma once

#include <string>

#include "engine/host.h"

namespace weftline {

// How a run of the Start Joining command ended.
enum class JoinOutcome {
  kAlreadyRunning,  // a join was running; the click was ignored
  kRefused,         // "No files added." or "Folder does not exist. ..." was shown
  kDone,            // the join ran and "Done." was shown
};

// The Start Joining command (PushButton8_Click): checks the request, deletes the old
// joined.txt, runs the vertical join file by file or the horizontal join, shows progress and
// ends with "Done.". One instance belongs to one window; it holds the joining flag.
class StartJoiningCommand {
 public:
  // Runs the command against `window`; failures are reported through the window.
  JoinOutcome PushButton8_Click(JoinWindow& window);

  // True while a run is in progress.
  bool joining() const { return joining_; }

 private:
  bool joining_ = false;
};

// Deletes `path`, forcing read-only files too; yields once first. Never fails.
void DeleteFileQuiet(EventPump& pump, const std::string& path);

}  // namespace weftline
