#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

// Builds the course around the player. Until stage data exists it only remembers the player and
// counts nothing.
class StageManager : public platform::Component {
 public:
  void Init(platform::GameObject* player) { playerObject = platform::Ref<platform::GameObject>(player); }
  void OnRevive() {}

  int stage_num = 0;
  platform::Ref<platform::GameObject> playerObject;
};
