/*
 * Keeps the restart control unseen and unpressable until one second after its panel comes up.
 * OnEnable hides the parts and OnActive starts the task that brings them back, so enabling has to
 * come first.
 */
#include "ui/UIReStart.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

void UIReStart::OnEnable() {
  button = GetComponent<platform::Button>();
  if (button) button->interactable = false;
  // Nothing of the control shows until it can be pressed: no caption, no glyph, and no empty pill
  // either.
  if (platform::GameObject* caption = RestartText.Get()) caption->setActive(false);
  for (platform::GameObject* part : gameObject().children()) {
    // Parts already hidden are not held, so the reveal does not show them. A caption among the
    // children was hidden just above and returns through RestartText instead.
    if (!part->activeSelf()) continue;
    part->setActive(false);
    held_.emplace_back(part);
  }
  if (auto* face = GetComponent<platform::Image>()) face->setEnabled(false);
}

void UIReStart::OnActive() {
  GameUI::OnActive();
  StartSequence(SetActiveSequence());
}

platform::Task UIReStart::SetActiveSequence() {
  co_await platform::WaitSeconds{1};
  if (button) button->interactable = true;
  if (auto* face = GetComponent<platform::Image>()) face->setEnabled(true);
  for (const platform::Ref<platform::GameObject>& part : held_) {
    if (platform::GameObject* o = part.Get()) o->setActive(true);
  }
  held_.clear();
  if (platform::GameObject* caption = RestartText.Get()) caption->setActive(true);
}
