#pragma once

#include <vector>

#include "platform/Backend.h"
#include "platform/core/Component.h"
#include "platform/core/Listeners.h"
#include "platform/core/Math.h"
#include "platform/ui/Widget.h"

namespace platform {

class Graphic;

// Switches off every control on its object and below at once, whatever each control's own
// `interactable` says, and without changing how they look: a panel on its way out, whose controls
// must not answer a press meant for what lies below.
class ControlGroup : public Component {
 public:
  bool interactable = true;
};

// A control: it can be switched off (`interactable`), and it shows that, and its pressed state,
// on every graphic of its object and below through their stateTint. Sits on an object whose
// widget is its graphic (an Image, usually); add it after that graphic.
class Selectable : public Component {
 public:
  bool interactable = true;
  Color pressedTint{0.78f, 0.78f, 0.78f, 1};
  Color disabledTint{1, 1, 1, 0.45f};

  // Switched on, on an object that is shown, and under no switched-off ControlGroup.
  bool isInteractable() const;
  bool isPressed() const { return pressed_; }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 protected:
  void setPressed(bool pressed);
  void ApplyLook();

 private:
  bool pressed_ = false;
  bool shownInteractable_ = true;
  bool lookApplied_ = false;
  std::vector<Graphic*> tinted_;  // kept: a press re-tints them in a frame of play
};

// A button: a press on it and a release over it raise onClick (a drag in between, as in a scroll
// view, does not). A press on it never reaches what lies below, so it raises no tap. Scene
// builders bind it to an operation: button.onClick.Add(&target, "Operation", [&] { ... }).
class Button : public Selectable, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
 public:
  Action onClick;
  // Keys that click the button too while it is shown and interactable (Key::Other: none).
  Key shortcut = Key::Other;
  Key secondShortcut = Key::Other;

  // Raises onClick as a click would; does nothing when the button is not interactable.
  void Click();

  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event, bool cancelled) override;
  void OnPointerClick(const PointerEvent& event) override;
  void Update() override;
};

}  // namespace platform
