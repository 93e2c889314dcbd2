#pragma once

#include <cstdint>

#include "platform/services/Vibrator.h"

namespace platform {

// Rumbles the first connected game controller for the pulse's length; with none, or one that
// cannot rumble, does what a LogVibrator does. The controller system is started at the
// first pulse, so a game that never vibrates never touches it.
class ControllerVibrator : public Vibrator {
 public:
  ControllerVibrator() = default;
  ~ControllerVibrator() override;
  ControllerVibrator(const ControllerVibrator&) = delete;
  ControllerVibrator& operator=(const ControllerVibrator&) = delete;

  void Vibrate(std::int64_t milliseconds) override;

 private:
  bool Rumble(std::int64_t milliseconds);

  void* controller_ = nullptr;  // SDL_GameController, kept open between pulses
  bool started_ = false;
  bool available_ = false;
};

}  // namespace platform
