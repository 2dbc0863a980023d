#pragma once

#include <chrono>

namespace weftline {

// How long a join took: the time from its start, less the time the user spent with the boxes it
// showed meanwhile.
class JoinTimer {
 public:
  JoinTimer() : started_(Clock::now()) {}

  // Leaves out `waited`, spent waiting on a box.
  void LeaveOut(std::chrono::nanoseconds waited) { waiting_ += waited; }
  // The time the join has taken so far.
  std::chrono::nanoseconds Took() const { return Clock::now() - started_ - waiting_; }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point started_;
  std::chrono::nanoseconds waiting_{};
};

}  // namespace weftline
