#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Per-operation timings for benchmarks whose goal is a median or a worst case rather than a mean.
class Samples {
 public:
  using Clock = std::chrono::steady_clock;

  void Add(Clock::duration d) { us_.push_back(std::chrono::duration<double, std::micro>(d).count()); }

  double MedianMicros() {
    if (us_.empty()) return 0;
    auto mid = us_.begin() + static_cast<long>(us_.size() / 2);
    std::nth_element(us_.begin(), mid, us_.end());
    return *mid;
  }
  double MaxMicros() const { return us_.empty() ? 0 : *std::max_element(us_.begin(), us_.end()); }

 private:
  std::vector<double> us_;
};
