#include "flow/ReviveManager.h"

#include "flow/GameManager.h"
#include "online/RewardVideoManager.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "player/Player.h"

void ReviveManager::Revive() {
  if (isOnceRevive) return;
  platform::Log::Info("Revive");
  RewardVideoManager* video = RewardVideoManager::Instance();
  if (video && video->CheckVideo()) video->ShowVideo([this] { OnRevive(); }, nullptr);
}

void ReviveManager::OnRevive() {
  isOnceRevive = true;
  GameManager* driver = GameManager::Instance();
  if (!driver) {
    platform::FailWiring("ReviveManager", "the run driver", "is missing (no GameManager tagged \"GameController\")");
  }
  driver->Revive();
}
