#pragma once

#include "platform/core/Handle.h"
#include "platform/core/Task.h"
#include "ui/FadeUI.h"

namespace platform {
class Text;
}
class ReviveManager;

// The revive button: fades in and counts the seconds down, then fades out; hidden at once when
// this scene load's one revive has been used.
class UIReviveButton : public FadeUI {
 public:
  // Its fade-out is part of the offer: the button can be pressed until it has gone.
  UIReviveButton() { slowerForReducedMotion = false; }

  platform::Ref<ReviveManager> reviveManager;       // set in the scene
  platform::Ref<platform::Text> countDownText;      // set in the scene
  int CountDownTime = 5;

  void OnActive() override;
  // Fades out; when the screen is being taken down (a revive), the fading button no longer takes
  // presses, so that the player's next tap reaches the game.
  void OnInactive() override;

 private:
  platform::Task CountDownSequence();
};
