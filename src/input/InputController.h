#pragma once

// input/: the game's one input action, raised once per touch, tap key or click on the input
// surface, and the listeners the driver and the player hang on it.

#include "platform/core/Component.h"
#include "platform/core/Listeners.h"
#include "platform/ui/Widget.h"

// The abstract source of the game's one input action, raised once per touch.
class InputController : public platform::Component {
 public:
  platform::Action inputAction;
};

// The input surface: a full-view widget under every control. A press that no control takes lands
// here and raises the action; so does the keyboard's tap.
class UserController : public InputController, public platform::PointerDownHandler {
 public:
  void OnPointerDown(const platform::PointerEvent& eventData) override;
};
