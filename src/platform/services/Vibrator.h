#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// One-shot vibration pulses.
class Vibrator {
 public:
  virtual ~Vibrator() = default;
  virtual void Vibrate(std::int64_t milliseconds) = 0;

  // The vibrator the game uses; a ControllerVibrator until the program installs another.
  static Vibrator& Current();
  // Installs `vibrator` (null: a fresh ControllerVibrator) and hands back the one it replaces.
  static std::unique_ptr<Vibrator> Install(std::unique_ptr<Vibrator> vibrator);
};

// Rumbles the first connected game controller for the pulse's length; with none, or one that
// cannot rumble, writes "vibrate N ms" to the log instead. The controller system is started at the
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
