#include "ui/UIReStart.h"

#include "flow/GameManager.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

void UIReStart::OnEnable() {
  button = GetComponent<platform::Button>();
  if (button) button->interactable = false;
  if (platform::GameObject* caption = RestartText.Get()) caption->setActive(false);
}

void UIReStart::OnActive() {
  GameUI::OnActive();
  StartSequence(SetActiveSequence());
}

platform::Task UIReStart::SetActiveSequence() {
  co_await platform::WaitSeconds{1};
  if (button) button->interactable = true;
  if (platform::GameObject* caption = RestartText.Get()) caption->setActive(true);
}
