#include "stage/StageManager.h"

#include "platform/core/Scene.h"

void StageManager::Start() {
  stageFactory = std::make_unique<StageFactory>(levelPercentageData);
  gamestartFlag = false;
  stage_num = 1;
}

void StageManager::Init(platform::GameObject* playerObject) {
  player = platform::Ref<platform::GameObject>(playerObject);
  gamestartFlag = true;
  // A broken stage ends the building of the course, not the start of the run that called us.
  try {
    stageFactory->Init(backgroundTemplate);
  } catch (const std::exception& e) {
    platform::LogComponentError(*this, "Init", e.what());
  }
}

void StageManager::FixedUpdate() {
  if (!gamestartFlag) return;
  platform::GameObject* p = player.Get();
  if (!p || p->transform().position().y < static_cast<float>(stage_num) * stageSize) return;
  ++stage_num;
  stageFactory->DestroyStage();
  stageFactory->CreateStage(stage_num + 1);
}

void StageManager::OnRevive() { stageFactory->OnRevive(); }
