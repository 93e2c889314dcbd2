#pragma once

#include <string>

#include "platform/Backend.h"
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
  CanvasRect Intersect(const CanvasRect& o) const;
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
  // Higher layers lie above lower ones; ties go to the later-made widget. Under a UI canvas the
  // canvas's sortingOrder is added, so a canvas drawn above another is also pressed first.
  int layer = 0;

  // Stretches over the whole parent rectangle.
  void Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }
  // Places a fixed-size box: anchored at `anchor` of the parent, pivot at the same fraction of
  // the box, offset by `offset`. Place({1, 1}, ...) pins a box into the top-right corner.
  void Place(Vec2 anchor, Vec2 size, Vec2 offset = {}) {
    anchorMin = anchorMax = pivot = anchor;
    sizeDelta = size;
    anchoredPosition = offset;
  }
  CanvasRect rect() const;
  // Whether a press at this canvas point may stop here: visible, taking presses, and inside every
  // clipping ancestor (a scroll view's viewport).
  virtual bool Raycast(Vec2 canvas) const;
  // Scroll views clip what lies under them, for drawing and for presses.
  virtual bool ClipsChildren() const { return false; }
  // layer plus the sortingOrder of the UI canvas above, if any.
  int EffectiveLayer() const;

  void OnEnable() override;
  void OnDisable() override;
};

// A pointer event that reaches an object: the pointer in viewport (0..1) and canvas units.
struct PointerEvent {
  Vec2 viewport;
  Vec2 canvas;
  int pointer = 0;
  bool keyboard = false;
  Vec2 delta;  // drags: canvas units moved since the previous drag event
};

// Components that want presses on their object's widget implement this.
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEvent& event) = 0;
};

// The press that went down on this object ends: released anywhere, or taken over by a drag
// (`cancelled`), or the object went away.
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEvent& event, bool cancelled) = 0;
};

// Released over the same object it went down on, with no drag in between: a click.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEvent& event) = 0;
};

// A press that moves further than a small threshold becomes a drag of the nearest object at or
// above the pressed one that implements this (a scroll view under a button, say).
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnBeginDrag(const PointerEvent& event) = 0;
  virtual void OnDrag(const PointerEvent& event) = 0;
  virtual void OnEndDrag(const PointerEvent& event) = 0;
};

// The mouse wheel over this object or one below it; `amount` > 0 is a turn away from the user.
class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(float amount) = 0;
};

// What the focused text field gets while it holds the keyboard: committed text, the IME's
// composition in progress, and keys. Returning false from OnKey lets the key through.
class TextReceiver {
 public:
  virtual ~TextReceiver() = default;
  virtual void OnTextInput(const std::string& text) = 0;
  virtual void OnTextEditing(const std::string& composition) = 0;
  virtual bool OnKey(Key key) = 0;
  // Focus moved elsewhere (a press outside, another field, the object went away).
  virtual void OnFocusLost() = 0;
};

}  // namespace platform
