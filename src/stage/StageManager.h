#pragma once

// stage/: the course. StageData.h holds the stage-data model, GimmickList the template names;
// StageRandomizer draws a stage by level; StageFactory builds and removes stage groups;
// StageManager (this file) keeps three around the player; DecodeManager lays a stage's gimmicks.

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "stage/StageFactory.h"

// Watches the player's height and keeps three stage groups around it: when the player enters the
// next group, the group two below is removed and a new one is built on top.
class StageManager : public platform::Component {
 public:
  static constexpr float stageSize = kStageGroupHeight;

  // Starts generation: builds groups 1 and 2 at once. Needs nothing of this component's own start,
  // so the driver may call it whichever of the two starts first. A broken stage ends the building
  // of the course, not the start of the run that called it.
  void Init(platform::GameObject* player);
  void OnRevive();

  void FixedUpdate() override;

  std::shared_ptr<const LevelPercentageData> levelPercentageData;  // set by the scene
  const platform::Template* backgroundTemplate = nullptr;           // set by the scene
  StageFactory stageFactory;
  platform::Ref<platform::GameObject> player;
  bool gamestartFlag = false;
  int stage_num = 0;
};
