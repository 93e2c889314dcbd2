#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "stage/StageFactory.h"

// Watches the player's height and keeps three stage groups around it: when the player enters the
// next group, the group two below is removed and a new one is built on top.
class StageManager : public platform::Component {
 public:
  static constexpr float stageSize = 20.0f;

  // Starts generation: builds groups 1 and 2 at once.
  void Init(platform::GameObject* player);
  void OnRevive();

  void Start() override;
  void FixedUpdate() override;

  std::shared_ptr<const LevelPercentageData> levelPercentageData;  // set by the scene
  const platform::Template* backgroundTemplate = nullptr;           // set by the scene
  std::unique_ptr<StageFactory> stageFactory;
  platform::Ref<platform::GameObject> player;
  bool gamestartFlag = false;
  int stage_num = 0;
};
