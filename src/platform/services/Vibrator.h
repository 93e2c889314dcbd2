#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// One-shot vibration pulses.
class Vibrator {
 public:
  virtual ~Vibrator() = default;
  virtual void Vibrate(std::int64_t milliseconds) = 0;
};

// Writes "vibrate N ms" to the log for each pulse: what a device without a vibrator does.
class LogVibrator : public Vibrator {
 public:
  void Vibrate(std::int64_t milliseconds) override;
};

}  // namespace platform
