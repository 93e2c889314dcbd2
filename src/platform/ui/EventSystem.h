#pragma once

#include <vector>

#include "platform/ui/Widget.h"

namespace platform {

// Routes presses to the topmost visible widget under the pointer that takes presses, and calls
// every PointerDownHandler on that widget's object.
class EventSystem {
 public:
  void Add(Widget* w) { widgets_.push_back(w); }
  void Remove(Widget* w) { std::erase(widgets_, w); }

  // Returns the object that took the press, or null.
  GameObject* PointerDown(Vec2 viewport, int pointer);
  // The keyboard's tap: goes to every widget that receives key taps.
  void KeyTap();
  // The topmost widget under a canvas point that takes presses.
  Widget* HitTest(Vec2 canvas) const;
  const std::vector<Widget*>& widgets() const { return widgets_; }

 private:
  static void Send(GameObject& target, const PointerEvent& event);
  std::vector<Widget*> widgets_;
};

}  // namespace platform
