#pragma once

#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Task.h"
#include "ui/GameUI.h"

namespace platform {
class Button;
}

// The restart panel: its button becomes pressable one second (scaled) after the panel comes up,
// and shows then, pill and caption together: before, there is nothing to press, and nothing looks
// as if there were.
class UIReStart : public GameUI {
 public:
  platform::Ref<platform::GameObject> RestartText;  // set in the scene
  platform::Button* button = nullptr;

  void OnEnable() override;
  void OnActive() override;

 private:
  platform::Task SetActiveSequence();
  std::vector<platform::Ref<platform::GameObject>> held_;  // the parts hidden for the wait
};
