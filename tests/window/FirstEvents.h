#pragma once

#include <SDL.h>

#include <vector>

#include "platform/sdl/SdlBackend.h"

// Takes a new window's first events for a second: a window manager's frame, and where it put the
// window, arrive in them, and a second is far more than any manager takes.
inline void TakeFirstEvents(platform::SdlBackend& window) {
  std::vector<platform::InputEvent> events;
  for (int i = 0; i < 60; ++i) {
    window.PollEvents(events);
    SDL_Delay(16);
  }
}
