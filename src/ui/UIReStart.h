#pragma once

#include "platform/core/Handle.h"
#include "platform/core/Task.h"
#include "ui/GameUI.h"

namespace platform {
class Button;
}

// The restart panel: its button becomes pressable one second (scaled) after the panel comes up.
// Its caption shows from the start, dimmed until then, so the button never reads as an empty
// pill and still does not look pressable before it is.
class UIReStart : public GameUI {
 public:
  // The caption's opacity while the button cannot be pressed, as a share of its own.
  static constexpr float kWaitingOpacity = 0.45f;

  platform::Ref<platform::GameObject> RestartText;  // set in the scene
  platform::Button* button = nullptr;

  void OnEnable() override;
  void OnActive() override;
  void Update() override;

 private:
  platform::Task SetActiveSequence();
  float captionAlpha_ = 1;  // the caption's own, given back once pressable
};
