#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class Player;

// Freezes and unfreezes play through the engine's global time scale.
class PauseManager : public platform::Component {
 public:
  void Start() override;
  void Pause();
  void Resume();
  void OnRemove() override;

  platform::Ref<Player> player;  // found at its start

 private:
  bool paused_ = false;  // time stands still by this pause
};

