/*
 * Sends vibration pulses to a game controller through SDL, opening one when needed and keeping it
 * for later pulses. Vibrate falls back to the log whenever Rumble reports failure.
 */
#include "platform/sdl/ControllerVibrator.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

ControllerVibrator::~ControllerVibrator() {
  // The controller must be closed before its subsystem shuts down.
  if (controller_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
  if (available_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool ControllerVibrator::Rumble(std::int64_t milliseconds) {
  if (!started_) {
    // Set whatever the outcome, so a failed start is not tried again at each pulse.
    started_ = true;
    available_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  if (!available_) return false;
  auto* pad = static_cast<SDL_GameController*>(controller_);
  if (pad && !SDL_GameControllerGetAttached(pad)) {
    SDL_GameControllerClose(pad);
    controller_ = pad = nullptr;
  }
  if (!pad) {
    // Without a window nobody pumps events; look for controllers plugged in since the last pulse.
    SDL_GameControllerUpdate();
    for (int i = 0; i < SDL_NumJoysticks() && !pad; ++i) {
      if (SDL_IsGameController(i)) pad = SDL_GameControllerOpen(i);
    }
    controller_ = pad;
  }
  if (!pad) return false;
  // Clamped while still 64 bits wide; a longer pulse would otherwise wrap in the narrower type.
  // 90000 becomes 60000.
  const auto ms = static_cast<Uint32>(std::clamp<std::int64_t>(milliseconds, 0, 60000));
  return SDL_GameControllerRumble(pad, 0xFFFF, 0xFFFF, ms) == 0;
}

void ControllerVibrator::Vibrate(std::int64_t milliseconds) {
  if (milliseconds <= 0) return;
  if (!Rumble(milliseconds)) LogVibrator().Vibrate(milliseconds);
}

}  // namespace platform
