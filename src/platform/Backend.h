#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/DrawList.h"

namespace platform {

struct CanvasRect;

// Keys the game reacts to. A game controller's buttons arrive as keys of their own (its d-pad as
// the arrows), so that everything that takes keys takes a controller too.
enum class Key {
  Other, Space, Escape, R, P, S, Return, Backspace, Left, Right, Up, Down, Tab, F11,
  PadSouth, PadEast, PadStart, PadBack
};

// Where a window was and how big, in the desktop's screen coordinates.
struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowPlacement&) const = default;
};

// Input as the engine sees it: positions are in viewport units of the 9:16 view (0..1, origin
// bottom-left, y up), whatever the window's shape.
struct InputEvent {
  enum class Kind { PointerDown, PointerUp, PointerMove, Wheel, KeyDown, TextInput, TextEditing, FocusLost, Quit };
  Kind kind = Kind::PointerDown;
  Vec2 position;
  int pointer = 0;  // 0 the mouse, 1.. fingers
  Key key = Key::Other;
  bool alt = false, shift = false;  // modifiers held with a key
  float wheel = 0;
  std::string text;
  // When it happened, in seconds of the engine's real clock (Time::unscaledTime); negative: at the
  // start of the frame that handles it. A tap acts at the physics step its time falls in, so the
  // same taps give the same flight whatever the frame rate.
  double time = -1;
  // Played back from a record, not given by whoever is watching.
  bool replayed = false;
};

// A drawn frame in memory: RGBA, 8 bits a channel, rows top first, no padding.
struct FrameImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // Set by a backend that draws its captures on the writer's thread instead of the main one:
  // fills in the fields above there, before the picture is encoded.
  std::function<bool(FrameImage&)> render;
};

// What fills a window beside the 9:16 view: the view's background a shade darker, so that the
// spare part of a screen reads as the game's while the view's edge, where obstacles are cut off,
// stays visible.
inline Color BarColor(Color background) {
  constexpr float kShade = 0.8f;
  return {background.r * kShade, background.g * kShade, background.b * kShade, 1};
}

// The host of the frame loop: a window with a renderer, or nothing at all. The engine asks it for
// the frame's real time and input, and hands it what to draw.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  // Real seconds since the previous call (a fixed step when headless).
  virtual float FrameSeconds() = 0;
  // The events since the last call. Called right after FrameSeconds, whose end Time::unscaledTime
  // already stands at, so that a backend can date its events on the engine's clock.
  virtual void PollEvents(std::vector<InputEvent>& out) = 0;
  // Whether this frame must be drawn: always with a window; headless only when a capture waits.
  virtual bool WantsDraw(bool captureWaiting) const = 0;
  virtual void Draw(const DrawList& list) = 0;
  // Copies the frame drawn last (the 9:16 view) into `out`, reusing its storage; false when
  // nothing was drawn or the backend cannot read frames back. Main thread; cheap next to encoding.
  virtual bool ReadLastFrame(FrameImage& /*out*/) { return false; }
  // Encodes a frame read back as a PNG file at `path`. Called on a worker thread: it must touch
  // nothing but its arguments.
  virtual bool WritePng(const FrameImage& /*image*/, const std::string& /*path*/) const { return false; }
  // Writes the frame drawn last as a PNG at once; false when nothing was drawn or the file failed.
  // For a backend that cannot read frames back; the engine prefers the two steps above.
  virtual bool SaveLastFrame(const std::string& path) {
    FrameImage image;
    return ReadLastFrame(image) && (!image.render || image.render(image)) && WritePng(image, path);
  }
  virtual void Present() {}
  // Text entry into a field at `field` (reference canvas): the system keyboard and the IME's
  // candidate window, which goes next to the field. Without a window there is neither.
  virtual void StartTextInput(const CanvasRect& /*field*/) {}
  // What the field in edit shows: its text, then the IME's composition not yet committed. Told
  // every frame of the edit: a host whose keyboard types into a copy of its own (a page's text
  // element) keeps that copy equal to the field, which stays the truth (its limit included).
  virtual void ShowTextInput(const std::string& /*text*/, const std::string& /*composition*/) {}
  virtual void StopTextInput() {}
  // A touch screen with neither mouse nor keyboard (a phone's browser): key hints mean nothing there.
  virtual bool touchOnly() const { return false; }
  // Full screen at the desktop's size; the 9:16 view keeps its bars. Without a window, nothing.
  virtual void SetFullScreen(bool /*on*/) {}
  virtual bool fullScreen() const { return false; }
  virtual void SetCursorVisible(bool /*visible*/) {}
  virtual bool cursorVisible() const { return true; }
  // The window's place and size when it last was a plain window (not full screen), to open it
  // there next time.
  virtual std::optional<WindowPlacement> windowPlacement() const { return std::nullopt; }
};

// Draws frames into memory, for a backend without a window whose screen captures still need a
// picture. Created before its first frame; the drawing surface may wait for the first Draw.
class OffscreenRenderer {
 public:
  virtual ~OffscreenRenderer() = default;
  virtual void Draw(const DrawList& list) = 0;
  // As Backend::ReadLastFrame and Backend::WritePng.
  virtual bool ReadFrame(FrameImage& out) = 0;
  virtual bool WritePng(const FrameImage& image, const std::string& path) const = 0;
};

}  // namespace platform
