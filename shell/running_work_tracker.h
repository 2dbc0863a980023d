#pragma once

#include <chrono>
#include <functional>

#include "host/host.h"

class QWidget;

namespace weftline {

// The window's event pump: it yields to the window's event loop, tracks the joins and imports
// running (nested in each other's yields) and carries the user's request to stop them.
class RunningWorkTracker : public EventPump {
 public:
  // `window` is repainted at each yield; `work_running` is told true when a join or an import
  // begins while none runs, false when the last one ends.
  RunningWorkTracker(QWidget* window, std::function<void(bool running)> work_running = {})
      : window_(window), work_running_(std::move(work_running)) {}

  // The pause between yields of a join; 0 yields at every point (tests use that).
  void SetYieldInterval(std::chrono::nanoseconds interval) { yield_interval_ = interval; }

  // EventPump
  void DoEvents() override;
  void Repaint() override;
  std::chrono::nanoseconds YieldInterval() const override { return yield_interval_; }
  bool StopRequested() const override { return stop_requested_; }
  void WorkBegins() override;
  void WorkEnds() override;

  // True while a join or an import runs (it yields now and then to let events run).
  bool IsWorkRunning() const { return running_ > 0; }
  // Asks every running join and import to stop at its next yield; nothing when none runs.
  void RequestStop() {
    if (running_ > 0) stop_requested_ = true;
  }
  // The window closes: every running join and import is asked to stop, and from now on no box
  // is shown, so that nothing waits for the user.
  void StopForClosing() {
    closing_ = true;
    RequestStop();
  }
  bool closing() const { return closing_; }

 private:
  QWidget* window_;
  std::function<void(bool running)> work_running_;
  bool closing_ = false;
  std::chrono::nanoseconds yield_interval_ = std::chrono::milliseconds(20);
  int running_ = 0;  // joins and imports under way, nested in each other's yields
  bool stop_requested_ = false;
};

}  // namespace weftline
