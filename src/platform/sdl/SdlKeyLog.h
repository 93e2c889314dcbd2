#pragma once

#include <vector>

namespace platform {

// Key presses with their letters and Ctrl and Shift, as the window received them: for a tool
// whose shortcuts need more keys than the game's (Ctrl+Z, Delete, letters). Off until started.
struct KeyPress {
  // A lower-case letter or digit, '.', '-', '+', or one of the codes below.
  int code = 0;
  bool ctrl = false, shift = false;
  static constexpr int kBackspace = 8, kTab = 9, kReturn = 13, kEscape = 27, kDelete = 127;
  static constexpr int kLeft = 1000, kRight = 1001, kUp = 1002, kDown = 1003;
};

void StartKeyLog();
void StopKeyLog();
// The presses since the last call, oldest first.
std::vector<KeyPress> TakeKeyPresses();
// Whether a Shift key is down now, for a click that adds to a selection.
bool ShiftHeld();

}  // namespace platform
