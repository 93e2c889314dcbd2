#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// One-shot vibration pulses.
class Vibrator {
 public:
  virtual ~Vibrator() = default;
  virtual void Vibrate(std::int64_t milliseconds) = 0;

  // The vibrator the game uses; a LogVibrator until the program installs another.
  static Vibrator& Current();
  // Installs `vibrator` (null: a fresh LogVibrator) and hands back the one it replaces.
  static std::unique_ptr<Vibrator> Install(std::unique_ptr<Vibrator> vibrator);
};

// Writes "vibrate N ms" to the log for each pulse: what a device without a vibrator does.
class LogVibrator : public Vibrator {
 public:
  void Vibrate(std::int64_t milliseconds) override;
};

}  // namespace platform
