#include "flow/PauseManager.h"

#include "flow/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "player/Player.h"

void PauseManager::Start() {
  platform::GameObject* p = scene().FindWithTag("Player");
  player = p ? p->GetComponent<Player>() : nullptr;
}

void PauseManager::Pause() {
  platform::Time::setTimeScale(0);
  player->OnPause();
}

void PauseManager::Resume() {
  platform::Time::setTimeScale(1);
  player->OnResume();
}

void ReviveManager::Revive() {
  if (isOnceRevive) return;
  platform::Log::Info("Revive");
  // No rewarded video can be ready until the advertising service exists, and without a watched
  // video there is no revive.
}

void ReviveManager::OnRevive() {
  isOnceRevive = true;
  GameManager::Instance()->Revive();
}
