#pragma once

#include <chrono>
#include <cstdint>

#include "host/host.h"

namespace weftline {

// Decides when a long loop hands control to the event loop: at every yield point when the
// pump's interval is zero, otherwise at most once per interval of work.
class Pacer {
 public:
  explicit Pacer(EventPump& pump)
      : pump_(pump), interval_(pump.YieldInterval()), last_(Clock::now()) {}

  // True when a yield is due at this yield point.
  bool Due() const { return interval_.count() <= 0 || Clock::now() - last_ >= interval_; }

  // Due() for yield points in tight loops: the clock costs more than a short loop step, so
  // only every 64th point reads it.
  bool DueInLoop() {
    if (interval_.count() <= 0) return true;
    return (++points_ & 63) == 0 && Due();
  }

  // Repaints, yields now and starts a new interval.
  void Yield() {
    pump_.Repaint();
    pump_.DoEvents();
    last_ = Clock::now();
  }

  // Yields when due.
  void MaybeYield() {
    if (Due()) Yield();
  }

  // True once the user has asked the work to stop; a loop ends at its next yield point.
  bool Stopped() const { return pump_.StopRequested(); }

 private:
  using Clock = std::chrono::steady_clock;
  EventPump& pump_;
  std::chrono::nanoseconds interval_;
  Clock::time_point last_;
  std::uint32_t points_ = 0;
};

}  // namespace weftline
