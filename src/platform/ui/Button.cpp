/*
 * Turns pointer events and shortcut keys into clicks and keeps the control's tint in step with its
 * state. Presses, releases and changes of `interactable` end in ApplyLook; pointer clicks and keys
 * end in Click, which checks isInteractable itself.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"

namespace platform {

void Selectable::OnCreate() {
  if (auto* w = GetComponent<Widget>()) w->raycastTarget = true;
}

bool Selectable::isInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  // Starts at the control's own object, so a group beside it counts as well as one on an ancestor.
  for (const GameObject* o = &gameObject(); o; o = o->parent()) {
    if (const auto* group = o->GetComponent<ControlGroup>(); group && !group->interactable) return false;
  }
  return true;
}

void Selectable::OnEnable() {
  OnCreate();
  ApplyLook();
}

void Selectable::OnDisable() { setPressed(false); }

void Selectable::Update() {
  // `interactable` is a plain public field, so a change to it is noticed only by comparing here.
  if (!lookApplied_ || shownInteractable_ != interactable) ApplyLook();
}

void Selectable::setPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  ApplyLook();
}

void Selectable::ApplyLook() {
  // Disabled wins over pressed.
  const Color tint = !interactable ? disabledTint : pressed_ ? pressedTint : Color{1, 1, 1, 1};
  gameObject().GetComponentsInChildren<Graphic>(tinted_, true);
  for (Graphic* g : tinted_) g->stateTint = tint;
  shownInteractable_ = interactable;
  lookApplied_ = true;
}

void Button::Click() {
  if (!isInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerDown(const PointerEvent&) {
  if (isInteractable()) setPressed(true);
}

void Button::OnPointerUp(const PointerEvent&, bool) { setPressed(false); }

void Button::OnPointerClick(const PointerEvent&) { Click(); }

void Button::Update() {
  Selectable::Update();
  const bool first = shortcut != Key::Other && Input::KeyDown(shortcut);
  const bool second = secondShortcut != Key::Other && Input::KeyDown(secondShortcut);
  // Both keys going down in one frame click once.
  if (first || second) Click();
}

}  // namespace platform
