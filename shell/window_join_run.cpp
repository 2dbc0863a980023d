/*
 * Drives one join run for the window. The constructor notes the output file's version and hooks
 * the run's timer into the window's boxes, and the destructor unhooks it. Pump calls pass through
 * to the running-work tracker, with failure gathering on only between the join's own WorkBegins
 * and WorkEnds. JoinEnded builds a JoinSummary from the tally and the file on disk, hands it to
 * show_join, then shows the gathered failures.
 */
#include "shell/window_join_run.h"

#include "host/encoding_notes.h"
#include "shell/running_work_tracker.h"
#include "shell/window_boxes.h"

namespace weftline {

// Members are built in declaration order, so before_ reads the file once output_path_ is set, and
// timer_ exists before the body hands it to the boxes.
WindowJoinRun::WindowJoinRun(const Window& window, std::string output_path, int files)
    : window_(window),
      output_path_(std::move(output_path)),
      files_(files),
      before_(FileVersionAt(output_path_)),
      failures_(window.boxes) {
  window_.boxes.LeaveWaitsOutOf(&timer_);
}

// Passing nullptr stops the boxes leaving their waits out of this run's timer once the run is
// gone.
WindowJoinRun::~WindowJoinRun() { window_.boxes.LeaveWaitsOutOf(nullptr); }

void WindowJoinRun::DoEvents() { window_.work.DoEvents(); }

void WindowJoinRun::Repaint() { window_.work.Repaint(); }

std::chrono::nanoseconds WindowJoinRun::YieldInterval() const {
  return window_.work.YieldInterval();
}

bool WindowJoinRun::StopRequested() const { return window_.work.StopRequested(); }

// Work nested in the join's yields begins and ends through the window's own pump: what comes
// here is the join's.
void WindowJoinRun::WorkBegins() {
  window_.work.WorkBegins();
  failures_.SetGathering(true);
}

// Gathering stops before the tracker notes the end, the reverse of the order in WorkBegins.
void WindowJoinRun::WorkEnds() {
  failures_.SetGathering(false);
  window_.work.WorkEnds();
}

void WindowJoinRun::ShowMessage(const UserText& text) { window_.boxes.ShowMessage(text); }

void WindowJoinRun::JoinEnded(const JoinTally& tally) {
  using Ending = JoinSummary::Ending;
  JoinSummary summary;
  summary.took = timer_.Took();
  summary.horizontal = tally.horizontal;
  // A run stopped before it counted its rows set out to join those listed when it began.
  summary.files = tally.files > 0 ? tally.files : files_;
  summary.files_in = tally.files_in;
  summary.rows = tally.rows;
  summary.output_path = QString::fromStdString(output_path_);
  const std::optional<FileVersion> after = FileVersionAt(output_path_);
  summary.bytes = after ? static_cast<std::int64_t>(after->size) : 0;
  for (const std::string& note : EncodingNoteLines(tally.encoding_notes, true))
    summary.encoding_notes << QString::fromStdString(note);
  switch (tally.end) {
    case JoinTally::End::kWhole:
      summary.ending = Ending::kJoined;
      break;
    case JoinTally::End::kStopped:
      // A stopped run counts as unchanged when the file matches its earlier state: an output that
      // did not exist and still does not gives two empty optionals, which compare equal.
      summary.ending = after == before_ ? Ending::kUnchanged : Ending::kStopped;
      break;
    case JoinTally::End::kOutputFailed:
      summary.ending = Ending::kNotFinished;
      break;
  }
  // The summary is skipped while the window is closing; the gathered failures are shown either
  // way.
  if (window_.show_join && !window_.work.closing()) window_.show_join(summary);
  failures_.ShowGathered();
}

}  // namespace weftline
