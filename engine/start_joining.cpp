#include "engine/start_joining.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "common/paths.h"
#include "engine/horizontal_join.h"
#include "engine/join_progress.h"
#include "engine/vertical_join.h"
#include "host/error_report.h"

namespace weftline {
namespace {

enum class Direction { kNone, kVertical, kHorizontal };

// The selected join direction. The window keeps exactly one selected; a damaged state with
// neither gives kNone.
Direction ChosenDirection(JoinWindow& window) {
  if (window.IsVerticalSelected()) return Direction::kVertical;
  if (window.IsHorizontalSelected()) return Direction::kHorizontal;
  return Direction::kNone;
}

}  // namespace

bool QuotingLacksSeparator(JoinWindow& window, const JoinOptions& options) {
  if (!options.quote_fields) return false;
  const std::optional<std::string> separator = window.SelectedSeparator();
  return !separator || separator->empty();
}

std::string RowIsOutputMessage(int row, std::string_view text) {
  return "Row " + std::to_string(row) + " is the output file itself: " + std::string(text);
}

void DeleteFileQuiet(EventPump& pump, OutputFolder& folder) {
  pump.DoEvents();
  // Stopped meanwhile: the old result stays.
  if (pump.StopRequested()) return;
  // Nothing to delete, or it cannot be: the join empties a file there anyway, and refuses a
  // link.
  folder.DeleteOutputQuiet();
}

std::string OutputPathFor(std::string_view folder_text, std::string_view name) {
  std::string path(folder_text);
  path += '/';
  path += name;
  return CollapseSeparators(path);
}

// A link at the output's name is removed and replaced by the join, never followed: the file it
// leads to is an input like any other.
OutputFileIdentity::OutputFileIdentity(const std::string& output_path)
    : at_name_(FileIdentity::OfPath(output_path, false)) {}

bool OutputFileIdentity::IsOutput(const std::string& path) const {
  return at_name_ && at_name_->IsReachedBy(path);
}

int FindRowThatIsOutput(JoinWindow& window, const std::string& output_path, Pacer& pacer) {
  const OutputFileIdentity output(output_path);
  if (!output.exists()) return 0;
  for (int i = 1; i <= window.RowCount(); ++i) {
    if (output.IsOutput(window.RowText(i))) return i;
    if (pacer.DueInLoop()) pacer.Yield();
  }
  return 0;
}

// Statements added after the numbering was settled take the numbers after the last one, so the
// line quoted by any report keeps naming the same step.
JoinOutcome StartJoiningCommand::Run(JoinWindow& window) {
  if (joining_) return JoinOutcome::kAlreadyRunning;  // 100
  ErrorTrap trap(window, procedure::kPushButton8Click);
  trap.Run(102, [&] { joining_ = true; });
  JoinOutcome outcome = JoinOutcome::kRefused;
  Direction direction = Direction::kNone;
  const bool to_stream = stream_fd_ >= 0;
  JoinOptions options;
  std::optional<std::string> name_problem;
  // Each refusal goes straight to clearing the joining flag.
  if (trap.Test(104, [&] { return window.RowCount() == 0; })) {
    trap.Run(106, [&] { window.ShowMessage(kNoFilesMessage); });
  } else if (!to_stream &&
             trap.Test(110, [&] { return !FolderExists(window.OutputFolderText()); })) {
    trap.Run(112, [&] { window.ShowFolderMissing(window.OutputFolderText()); });
  } else if (trap.Test(160, [&] {
               // Read once for the whole run; a run that would join nothing must not delete the
               // old result first.
               direction = ChosenDirection(window);
               return direction == Direction::kNone;
             })) {
    trap.Run(162, [&] { window.ShowMessage(kNoDirectionMessage); });
  } else if (trap.Test(176, [&] {
               // Read once for the whole run, and checked before anything is deleted.
               options = window.Options();
               name_problem = OutputNameProblem(options.output_name);
               return name_problem.has_value();
             })) {
    trap.Run(178, [&] { window.ShowMessage(*name_problem); });
  } else if (trap.Test(182, [&] {
               return direction == Direction::kHorizontal && QuotingLacksSeparator(window, options);
             })) {
    trap.Run(184, [&] { window.ShowMessage(kQuotingNeedsSeparatorMessage); });
  } else {
    std::string folder_text;
    std::string output_path;
    std::optional<OutputFolder> folder;
    std::optional<JoinOutput> output;
    std::string refusal;
    bool output_written = true;
    bool stopped = false;
    JoinTally tally;
    tally.horizontal = direction == Direction::kHorizontal;
    std::optional<RunningWork> running(std::in_place, window);
    Pacer pacer(window);
    trap.Run(116, [&] { window.SetBusyPointer(true); });
    trap.Run(118, [&] {
      folder_text = window.OutputFolderText();
      output_path = to_stream ? stream_name_ : OutputPathFor(folder_text, options.output_name);
    });
    // The output folder is held and locked for the whole run, before anything is deleted; a
    // folder that cannot be opened ends the run with nothing changed. A stream needs neither.
    if (to_stream) {
      output.emplace(JoinOutput::ToStream(stream_fd_, stream_name_, options.line_end));
    } else {
      trap.Run(168, [&] {
        output_written = false;
        folder.emplace(output_path);
        output_written = true;
        if (!folder->TryLock())
          refusal =
              "Another join is writing into " + folder_text + ". Try again when it has finished.";
      });
      if (folder) output.emplace(*folder, options.line_end);
    }
    trap.Run(120, [&] { window.DoEvents(); });
    // A stop before the old result is deleted leaves everything on disk as it was.
    stopped = window.StopRequested();
    // Deleting the old result would delete a row that names it, whatever its spelling.
    if (folder && refusal.empty() && !stopped) {
      trap.Run(164, [&] {
        if (const int row = FindRowThatIsOutput(window, output_path, pacer); row > 0)
          refusal = RowIsOutputMessage(row, window.RowText(row));
      });
      stopped = pacer.Stopped();
    }
    // Deletes the old result; false when nothing may be written: a stop came meanwhile, or a
    // link stays at the output's name.
    auto delete_old_output = [&] {
      if (!folder) return true;
      trap.Run(122, [&] { DeleteFileQuiet(window, *folder); });
      // Stopped while deleting: nothing was deleted and nothing is joined.
      stopped = pacer.Stopped();
      // What is left at the output's name is what the user may not remove: a link, or a file
      // that another name also reaches, would have the join write into some other file.
      if (!stopped) {
        trap.Run(172, [&] {
          if (std::optional<std::string> problem = folder->OverwriteProblem()) refusal = *problem;
        });
      }
      return !stopped && refusal.empty();
    };
    // The horizontal join deletes it once its files are counted, so that a stop or a failure
    // while it counts leaves the old result in place.
    if (folder && refusal.empty() && !stopped && direction != Direction::kHorizontal)
      delete_old_output();
    if (output && refusal.empty() && !stopped) {
      if (trap.Test(124, [&] { return direction == Direction::kVertical; })) {
        output_written = JoinFilesVertically(*output, window, trap, pacer, options, &tally);
      } else if (trap.Test(144, [&] { return direction == Direction::kHorizontal; })) {
        trap.Run(146, [&] {
          output_written = JoinFilesHorizontal(
              *output, window, trap, pacer, options, {},
              [&] {
                const bool go_on = delete_old_output();
                // The join's own reports are the statement's.
                trap.At(146);
                return go_on;
              },
              &tally);
        });
      }
      stopped = pacer.Stopped();
    }
    // The run ends here: the output is closed and another run may write into its folder, and
    // a stop asked for from now on concerns nothing.
    output.reset();
    folder.reset();
    running.reset();
    trap.Run(150, [&] { window.SetBusyPointer(false); });
    trap.Run(152, [&] { window.SetProgressValue(0); });
    trap.Run(154, [&] { window.SetProgressText(kProgressRestingText); });
    // What the output now holds is told before the closing message.
    if (refusal.empty()) {
      tally.end = !output_written ? JoinTally::End::kOutputFailed
                  : stopped       ? JoinTally::End::kStopped
                                  : JoinTally::End::kWhole;
      trap.Run(180, [&] { window.JoinEnded(tally); });
    }
    if (!refusal.empty()) {
      trap.Run(166, [&] { window.ShowMessage(refusal); });
    } else if (!output_written) {
      // The output's report was the run's last word: "Done." would claim a whole result.
      outcome = JoinOutcome::kOutputFailed;
    } else if (stopped) {
      trap.Run(174, [&] { window.ShowMessage("Stopped."); });
      outcome = JoinOutcome::kStopped;
    } else {
      trap.Run(156, [&] { window.ShowDone(); });
      outcome = JoinOutcome::kDone;
    }
  }
  trap.Run(158, [&] { joining_ = false; });
  return outcome;
}

}  // namespace weftline
