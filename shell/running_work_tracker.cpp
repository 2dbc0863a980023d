#include "shell/running_work_tracker.h"

#include <QCoreApplication>
#include <QWidget>

namespace weftline {

void RunningWorkTracker::DoEvents() { QCoreApplication::processEvents(); }

void RunningWorkTracker::Repaint() { window_->repaint(); }

void RunningWorkTracker::WorkBegins() {
  // A stop asked for earlier concerned work that has ended since; not so while the window
  // closes, which stops everything.
  if (running_++ == 0) {
    stop_requested_ = closing_;
    if (work_running_) work_running_(true);
  }
}

void RunningWorkTracker::WorkEnds() {
  if (--running_ == 0) {
    stop_requested_ = false;
    if (work_running_) work_running_(false);
  }
}

}  // namespace weftline
