#pragma once

#include "platform/core/Handle.h"
#include "platform/core/Task.h"
#include "ui/GameUI.h"

namespace platform {
class Button;
}

// The restart panel: its button becomes pressable one second (scaled) after the panel comes up,
// together with the caption that says so.
class UIReStart : public GameUI {
 public:
  platform::Ref<platform::GameObject> RestartText;  // set in the scene
  platform::Button* button = nullptr;

  void OnEnable() override;
  void OnActive() override;

 private:
  platform::Task SetActiveSequence();
};
