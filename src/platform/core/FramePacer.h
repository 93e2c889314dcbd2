#pragma once

namespace platform {

// Frame deadlines for a loop that nothing else holds to the display's rate (a renderer that
// ignores vsync). Deadlines advance by whole periods, so the average rate stays exact even when
// each wait wakes a little late; a loop that has fallen more than a period behind starts again
// from now rather than racing through the frames it missed.
class FramePacer {
 public:
  static constexpr double kFallbackHz = 60;

  explicit FramePacer(double hz = kFallbackHz) { SetRate(hz); }

  // A rate of 0 or less (unknown) means the fallback.
  void SetRate(double hz) { period_ = 1.0 / (hz > 0 ? hz : kFallbackHz); }
  double period() const { return period_; }

  // The time the frame presented at `now` should wait until before the next one starts; `now`
  // itself for the first frame or after a stall.
  double NextDeadline(double now) {
    if (!started_ || now - deadline_ > period_) {
      started_ = true;
      deadline_ = now;
      return now;
    }
    deadline_ += period_;
    return deadline_;
  }

  // Restarts the schedule, e.g. after a pause in which frames were not paced.
  void Reset() { started_ = false; }

 private:
  double period_ = 1.0 / kFallbackHz;
  double deadline_ = 0;
  bool started_ = false;
};

}  // namespace platform
