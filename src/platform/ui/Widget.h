#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

// A rectangle on the reference canvas (1080 x 1920 units, origin bottom-left, y up), laid out like
// a UI rect: anchors are fractions of the parent widget's rectangle (or of the canvas), the pivot
// is a fraction of the widget's own box, and sizeDelta adds to the anchored span. The view keeps
// 9:16 on every window, so the canvas maps onto it linearly.
struct CanvasRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class Widget : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};
  // Whether pointer presses stop here (and do not reach what lies below).
  bool raycastTarget = true;
  // Space, the keyboard's tap, goes to the widgets that ask for it: the game's input surface.
  bool receivesKeyTaps = false;
  // Higher layers lie above lower ones; ties go to the later-made widget.
  int layer = 0;

  // Stretches over the whole parent rectangle.
  void Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }
  CanvasRect rect() const;

  void OnEnable() override;
  void OnDisable() override;
};

// A press that reaches an object: the pointer in viewport (0..1) and canvas units.
struct PointerEvent {
  Vec2 viewport;
  Vec2 canvas;
  int pointer = 0;
  bool keyboard = false;
};

// Components that want presses on their object's widget implement this.
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEvent& event) = 0;
};

}  // namespace platform
