#include "engine/start_joining.h"

#include <unistd.h>

#include "common/paths.h"
#include "engine/error_report.h"
#include "engine/horizontal_join.h"
#include "engine/join_progress.h"
#include "engine/pacer.h"
#include "engine/text_stream.h"
#include "engine/vertical_join.h"

namespace weftline {

void DeleteFileQuiet(EventPump& pump, const std::string& path) {
  pump.DoEvents();
  if (::unlink(path.c_str()) == 0) return;
  try {
    DeleteFile(path, true);
  } catch (...) {
    // Nothing to delete, or it cannot be: the join overwrites the file anyway.
  }
}

JoinOutcome StartJoiningCommand::PushButton8_Click(JoinWindow& window) {
  if (joining_) return JoinOutcome::kAlreadyRunning;  // 100
  ErrorTrap trap(window, procedure::kPushButton8Click);
  trap.Run(102, [&] { joining_ = true; });
  JoinOutcome outcome = JoinOutcome::kRefused;
  // Each refusal goes straight to clearing the joining flag.
  if (trap.Test(104, [&] { return window.RowCount() == 0; })) {
    trap.Run(106, [&] { window.ShowMessage("No files added."); });
  } else if (trap.Test(110, [&] { return !FolderExists(window.OutputFolderText()); })) {
    trap.Run(112,
             [&] { window.ShowMessage("Folder does not exist. Please select another folder."); });
  } else {
    std::string output_path;
    trap.Run(116, [&] { window.SetBusyPointer(true); });
    trap.Run(118,
             [&] { output_path = CollapseSeparators(window.OutputFolderText() + "/joined.txt"); });
    trap.Run(120, [&] { window.DoEvents(); });
    trap.Run(122, [&] { DeleteFileQuiet(window, output_path); });
    Pacer pacer(window);
    if (trap.Test(124, [&] { return window.IsVerticalSelected(); })) {
      int count = 0;
      trap.Run(126, [&] { count = window.RowCount(); });
      for (int i = 1; i <= count; ++i) {
        std::string path;
        trap.Run(130, [&] { path = window.RowText(i); });
        trap.Run(132, [&] { ShowFileShare(window, i); });
        trap.Run(134, [&] { window.SetProgressText(ProcessingText(path)); });
        trap.Run(136, [&] { pacer.MaybeYield(); });
        trap.Run(138, [&] { window.SetBusyPointer(true); });
        trap.Run(140, [&] {
          JoinFilesFSO(path, output_path, i, window.IsAddEnterOn(), window.IsRemoveBlankOn(),
                       window, pacer);
        });
      }
    } else if (trap.Test(144, [&] { return window.IsHorizontalSelected(); })) {
      trap.Run(146, [&] { JoinFilesHorizontal(output_path, window, trap, pacer); });
    }
    trap.Run(150, [&] { window.SetBusyPointer(false); });
    trap.Run(152, [&] { window.SetProgressValue(0); });
    trap.Run(154, [&] { window.SetProgressText("Progress Bar"); });
    trap.Run(156, [&] { window.ShowMessage("Done."); });
    outcome = JoinOutcome::kDone;
  }
  trap.Run(158, [&] { joining_ = false; });
  return outcome;
}

}  // namespace weftline
