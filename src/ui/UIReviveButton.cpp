#include "ui/UIReviveButton.h"

#include "flow/GameManager.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/core/Time.h"
#include "platform/services/NativeShare.h"
#include "platform/ui/Graphic.h"

namespace {
// As a scaled wait ends: float frame times must not push the second into an extra frame.
constexpr double kWaitEpsilon = 1e-5;
}  // namespace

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
    // A second of the game's time, as a scaled wait counts it, except the frames behind a share
    // sheet: sharing the result must not cost the player the offer.
    double second = 1;
    while (second > kWaitEpsilon) {
      co_await platform::NextFrame{};
      const platform::NativeShare* sheet = platform::Engine::Current().services().share.get();
      if (!sheet || !sheet->isOpen()) second -= platform::Time::deltaTime();
    }
    --remainTime;
    if (platform::Text* label = countDownText.Get()) label->text = std::to_string(remainTime);
  }
  OnInactive();
}
