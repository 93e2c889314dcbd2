/*
 * Steps the course upward with the player: at y 20 stage_num goes from 1 to 2, group 1 becomes the
 * old one and group 3 is built.
 */
#include "stage/StageManager.h"

#include "platform/core/Scene.h"

void StageManager::Init(platform::GameObject* playerObject) {
  player = platform::Ref<platform::GameObject>(playerObject);
  stage_num = 1;
  gamestartFlag = true;
  stageFactory.levelPercentageData = levelPercentageData;
  platform::Scene::Guard(*this, "Init", [this] { stageFactory.Init(backgroundTemplate); });
}

void StageManager::FixedUpdate() {
  if (!gamestartFlag) return;
  platform::GameObject* p = player.Get();
  if (!p || p->transform().position().y < static_cast<float>(stage_num) * stageSize) return;
  // Raised before the build, so a build that throws is not repeated at the same height.
  ++stage_num;
  stageFactory.DestroyStage();
  stageFactory.CreateStage(stage_num + 1);
}

void StageManager::OnRevive() { stageFactory.OnRevive(); }
