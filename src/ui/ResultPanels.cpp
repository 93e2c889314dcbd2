/*
 * Runs two result-screen panels: a restart button that stays inert until a one-second wait ends,
 * and a revive button that fades in, counts down and takes itself down at zero.
 */
#include "ui/ResultPanels.h"

#include <string>

#include "flow/GameManager.h"
#include "flow/PauseManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

void UIReStart::OnEnable() {
  button = GetComponent<platform::Button>();
  if (button) button->interactable = false;
  if (platform::GameObject* caption = RestartText.Get()) caption->SetActive(false);
}

void UIReStart::OnActive() {
  GameUI::OnActive();
  StartSequence(SetActiveSequence());
}

platform::Task UIReStart::SetActiveSequence() {
  co_await platform::WaitSeconds{1};
  if (button) button->interactable = true;
  if (platform::GameObject* caption = RestartText.Get()) caption->SetActive(true);
}

void UIReviveButton::OnActive() {
  // Returning here skips the fade-in and the countdown as well, so nothing is left running for a
  // panel that is not offered.
  if (ReviveManager* revive = reviveManager.Get(); revive && revive->IsRevived()) {
    gameObject().SetActive(false);
    return;
  }
  if (auto* button = GetComponent<platform::Button>()) button->interactable = true;
  FadeUI::OnActive();
  StartSequence(CountDownSequence());
}

void UIReviveButton::OnInactive() {
  GameManager* gm = GameManager::Instance();
  // During GameOver, as when the countdown runs out there, the button stays pressable while it
  // fades; in another state it is disabled before the fade starts.
  if (gm && gm->GetCurrentState() != GameState::GameOver) {
    if (auto* button = GetComponent<platform::Button>()) button->interactable = false;
  }
  FadeUI::OnInactive();
}

platform::Task UIReviveButton::CountDownSequence() {
  // With CountDownTime 5 the label shows 5, then 4 after one second, and the panel starts to go
  // down as soon as 0 is written.
  int remainTime = CountDownTime;
  if (platform::Text* label = countDownText.Get()) label->text = std::to_string(CountDownTime);
  while (remainTime > 0) {
    co_await platform::WaitSeconds{1};
    --remainTime;
    if (platform::Text* label = countDownText.Get()) label->text = std::to_string(remainTime);
  }
  OnInactive();
}
