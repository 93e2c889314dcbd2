#pragma once

// The stage editor's ways in: the window, a script run without one, and the passability check the
// editor starts as a process of its own. The program hands in what only it may build (backends,
// the bot's collision test, a game session), so that the editor stays above none of them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/Passability.h"

namespace platform {
class Backend;
}

namespace editor {

struct EditorOptions {
  std::string stage;    // a stage name under the stage folder; empty: a new stage
  std::string script;   // commands to run without a window
  bool force = false;   // save a stage that is not proven
  std::string check;    // a stage file to search for a way through
  std::string assets;
  std::string lang;     // "ja", "en" or empty: the system's
  std::string screenshot;  // the window's last frame, as a PNG
  long frames = 0;      // the window closes after this many frames (0: when asked)
  std::string events;   // a file of input for the window, for tests: one "frame kind args" a line
};

// A key press with what the window knows of it (see the program's key log): a lower-case letter or
// digit, '.', '-', '+', or one of the codes below.
struct KeyPress {
  int code = 0;
  bool ctrl = false, shift = false;
  static constexpr int kBackspace = 8, kTab = 9, kReturn = 13, kEscape = 27, kDelete = 127;
  static constexpr int kLeft = 1000, kRight = 1001, kUp = 1002, kDown = 1003;
};

// What a play-test asks of the game.
struct PlayRequest {
  std::vector<std::string> course;  // the stages of the first groups
  std::string assets;
  std::string dataDir;              // the session's saved data
  bool autoplay = false;            // the planning bot plays
  bool showPlan = false;            // the bot's planned path drawn over the game
  // The ball's height up the first stage as the run starts (world units); none: the bottom.
  std::optional<float> startHeight;
};

struct Host {
  // A backend without a window at 60 frames a second.
  std::function<std::unique_ptr<platform::Backend>()> headless;
  // A window of `width` x `height`; null with `error` set when none opens.
  std::function<std::unique_ptr<platform::Backend>(int width, int height, std::string& error)> window;
  BallOverlap overlaps;
  // A game session in a window; returns when the player leaves it.
  std::function<void(const PlayRequest&)> play;
  // The window's key presses since the last call; empty without a window.
  std::function<std::vector<KeyPress>()> takeKeys;
  std::function<bool()> shiftHeld;
  std::string systemLanguage = "en";
};

int RunCheck(const EditorOptions& options, const Host& host);
int RunScript(const EditorOptions& options, const Host& host);
int RunWindow(const EditorOptions& options, const Host& host);

inline int RunEditor(const EditorOptions& options, const Host& host) {
  if (!options.check.empty()) return RunCheck(options, host);
  if (!options.script.empty()) return RunScript(options, host);
  return RunWindow(options, host);
}

}  // namespace editor
