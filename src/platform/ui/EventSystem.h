#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Widget.h"

namespace platform {

class Engine;

// Routes pointer input to widgets. A press goes to the topmost visible widget under the pointer
// that takes presses (PointerDownHandler on its object); its release goes back to the same object
// (PointerUpHandler), and is a click when it lands on that object again (PointerClickHandler).
// A press that moves becomes a drag of the nearest DragHandler at or above the pressed object.
// The wheel goes to the nearest ScrollHandler under the mouse. One text field at a time holds the
// keyboard focus and then gets every key and text event first.
class EventSystem {
 public:
  // A press has to move this far (canvas units) before it turns into a drag.
  static constexpr float kDragThreshold = 24;

  void Add(Widget* w) { widgets_.push_back(w); }
  void Remove(Widget* w) { std::erase(widgets_, w); }

  // Returns the object that took the press, or null.
  GameObject* PointerDown(Vec2 viewport, int pointer);
  void PointerUp(Vec2 viewport, int pointer);
  void PointerMove(Vec2 viewport, int pointer);
  void Wheel(float amount);
  // The keyboard's tap: goes to every widget that receives key taps.
  void KeyTap();
  // The topmost widget under a canvas point that takes presses.
  Widget* HitTest(Vec2 canvas) const;
  const std::vector<Widget*>& widgets() const { return widgets_; }

  // Keyboard focus for text entry; `owner` is the component that implements `receiver`.
  void SetFocus(Component& owner, TextReceiver& receiver);
  // Takes the focus away (the holder gets OnFocusLost); with `from`, only if it holds it.
  void ClearFocus(const Component* from = nullptr);
  TextReceiver* focus() const;

  // Hooks the event kinds that the engine leaves to filters (release, motion, wheel, text). The
  // first widget enabled does it; later calls do nothing.
  void Attach(Engine& engine);
  // The filter itself: true when the event was used up (keys and text while a field has focus).
  bool Filter(const InputEvent& event);

 private:
  struct Press {
    int pointer = 0;
    Ref<GameObject> target;
    Vec2 start, last;
    Ref<GameObject> dragTarget;
    bool dragging = false;
  };
  static PointerEvent MakeEvent(Vec2 viewport, int pointer);
  static void Send(GameObject& target, const PointerEvent& event);
  // A cancelled release is one that must not count as a click.
  static void SendRelease(GameObject& target, const PointerEvent& event, bool cancelled);
  template <class Handler, class Fn>
  static void SendTo(GameObject& target, const char* hook, Fn&& fn);
  // The nearest enabled Handler at or above `from` (may be null), and the component that is it.
  template <class Handler>
  static Handler* FindUp(GameObject* from, Component*& component);
  Press* FindPress(int pointer);

  std::vector<Widget*> widgets_;
  std::vector<Widget*> keyTapWalk_;
  std::vector<Press> presses_;
  Vec2 mouse_{kMouseUnknown, kMouseUnknown};
  Ref<GameObject> focusObject_;
  TextReceiver* focus_ = nullptr;
  bool attached_ = false;
  static constexpr float kMouseUnknown = -1;
};

// Queues a press and its release at the centre of the named widget (a name, or a path from a
// root), to be routed in the next frame like a real one. False when there is no such visible
// widget. Tests and tools press buttons with it.
bool QueueClick(Engine& engine, std::string_view nameOrPath);

}  // namespace platform
