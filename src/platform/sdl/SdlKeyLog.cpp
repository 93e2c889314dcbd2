/*
 * Gathers key presses through an SDL event watch into a list that a caller drains. Watch maps each
 * key-down with Code and appends it under keysMutex, because SDL runs a watch on whichever thread
 * queues the event. The `watching` flag is outside that lock, so starting and stopping belong on
 * one thread.
 */
#include "platform/sdl/SdlKeyLog.h"

#include <SDL.h>

#include <mutex>

namespace platform {
namespace {

std::mutex keysMutex;
std::vector<KeyPress> keys;
bool watching = false;

int Code(SDL_Keycode sym) {
  if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9)) return static_cast<int>(sym);
  switch (sym) {
    case SDLK_KP_0: case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4:
    case SDLK_KP_5: case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
      // SDL numbers keypad 1 to 9 in a row with 0 after 9, so 0 is handled apart: keypad 7 gives 6
      // + 1, '7'.
      return '0' + (sym == SDLK_KP_0 ? 0 : static_cast<int>(sym - SDLK_KP_1) + 1);
    case SDLK_PERIOD: case SDLK_KP_PERIOD: return '.';
    case SDLK_MINUS: case SDLK_KP_MINUS: return '-';
    case SDLK_PLUS: case SDLK_KP_PLUS: case SDLK_EQUALS: return '+';
    case SDLK_BACKSPACE: return KeyPress::kBackspace;
    case SDLK_TAB: return KeyPress::kTab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return KeyPress::kReturn;
    case SDLK_ESCAPE: return KeyPress::kEscape;
    case SDLK_DELETE: return KeyPress::kDelete;
    case SDLK_LEFT: return KeyPress::kLeft;
    case SDLK_RIGHT: return KeyPress::kRight;
    case SDLK_UP: return KeyPress::kUp;
    case SDLK_DOWN: return KeyPress::kDown;
    default: return 0;
  }
}

// Runs as SDL queues each event, so that a press and its release in one frame are both seen.
int Watch(void*, SDL_Event* e) {
  // SDL ignores a watch's return value; auto-repeats also arrive as key-downs and are logged.
  if (e->type != SDL_KEYDOWN) return 1;
  const int code = Code(e->key.keysym.sym);
  if (code == 0) return 1;
  std::lock_guard lock(keysMutex);
  keys.push_back({code, (e->key.keysym.mod & KMOD_CTRL) != 0, (e->key.keysym.mod & KMOD_SHIFT) != 0});
  return 1;
}

}  // namespace

void StartKeyLog() {
  // A second watch would log each press twice.
  if (watching) return;
  SDL_AddEventWatch(Watch, nullptr);
  watching = true;
}

void StopKeyLog() {
  if (!watching) return;
  SDL_DelEventWatch(Watch, nullptr);
  watching = false;
  // Cleared after the watch is removed, so the next start begins empty.
  std::lock_guard lock(keysMutex);
  keys.clear();
}

bool ShiftHeld() { return (SDL_GetModState() & KMOD_SHIFT) != 0; }

std::vector<KeyPress> TakeKeyPresses() {
  std::lock_guard lock(keysMutex);
  std::vector<KeyPress> out;
  out.swap(keys);
  return out;
}

}  // namespace platform
