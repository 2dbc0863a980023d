#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "common/file_version.h"
#include "host/host.h"
#include "shell/join_failure_gatherer.h"
#include "shell/join_timer.h"
#include "shell/status_line.h"

namespace weftline {

class RunningWorkTracker;
class WindowBoxes;

// One run of Start Joining as the window drives it, from the click to its last box. Its front
// reads the window's request and shows its progress there; its reports are gathered
// (JoinFailureGatherer) while its own work runs, so that work nested in its yields (an import)
// keeps its own reports; and once it has joined, the status line is told what the output holds
// and how long the join took, leaving out the time spent with its boxes.
class WindowJoinRun : public EventPump, public JoinMessages {
 public:
  // The window's parts that a run uses.
  struct Window {
    RunningWorkTracker& work;
    WindowBoxes& boxes;
    JoinRequest& request;
    JoinProgress& progress;
    // Told what a join made when it ends, before its closing message.
    std::function<void(const JoinSummary&)> show_join;
  };

  // A run into `output_path`, with `files` rows in the list: its time is taken from now.
  WindowJoinRun(const Window& window, std::string output_path, int files);
  ~WindowJoinRun() override;
  WindowJoinRun(const WindowJoinRun&) = delete;
  WindowJoinRun& operator=(const WindowJoinRun&) = delete;

  // What Start Joining runs against.
  JoinFront front() { return {window_.request, window_.progress, *this, failures_, *this}; }
  // Once Start Joining has returned: shows what was gathered and not shown yet.
  void End() { failures_.ShowGathered(); }

  // EventPump: the window's, noting when the join's own work begins and ends.
  void DoEvents() override;
  void Repaint() override;
  std::chrono::nanoseconds YieldInterval() const override;
  bool StopRequested() const override;
  void WorkBegins() override;
  void WorkEnds() override;

  // JoinMessages: the window's boxes; at the end, the status line and the gathered failures.
  void ShowMessage(const UserText& text) override;
  void JoinEnded(const JoinTally& tally) override;

 private:
  Window window_;
  const std::string output_path_;
  const int files_;
  // The output file before the run, to tell whether a stopped run changed it.
  const std::optional<FileVersion> before_;
  JoinTimer timer_;
  JoinFailureGatherer failures_;
};

}  // namespace weftline
