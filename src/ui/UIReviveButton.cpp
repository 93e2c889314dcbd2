#include "ui/UIReviveButton.h"

#include "flow/GameManager.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

void UIReviveButton::OnActive() {
  if (ReviveManager* revive = reviveManager.Get(); revive && revive->IsRevived()) {
    gameObject().setActive(false);
    return;
  }
  if (auto* button = GetComponent<platform::Button>()) button->interactable = true;
  FadeUI::OnActive();
  StartSequence(CountDownSequence());
}

void UIReviveButton::OnInactive() {
  GameManager* gm = GameManager::Instance();
  if (gm && gm->GetCurrentState() != GameState::GameOver) {
    if (auto* button = GetComponent<platform::Button>()) button->interactable = false;
  }
  FadeUI::OnInactive();
}

platform::Task UIReviveButton::CountDownSequence() {
  int remainTime = CountDownTime;
  if (platform::Text* label = countDownText.Get()) label->text = std::to_string(CountDownTime);
  while (remainTime > 0) {
    co_await platform::WaitSeconds{1};
    --remainTime;
    if (platform::Text* label = countDownText.Get()) label->text = std::to_string(remainTime);
  }
  OnInactive();
}
