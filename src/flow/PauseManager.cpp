#include "flow/PauseManager.h"

#include "platform/core/Time.h"
#include "player/Player.h"

void PauseManager::Start() {
  player = platform::Ref<Player>(Player::InScene(scene()));
}

void PauseManager::Pause() {
  platform::Time::setTimeScale(0);
  paused_ = true;
  platform::Require(player, "PauseManager", "player").OnPause();
}

void PauseManager::Resume() {
  platform::Time::setTimeScale(1);
  paused_ = false;
  platform::Require(player, "PauseManager", "player").OnResume();
}


void PauseManager::OnRemove() {
  // The time scale outlives the scene: time stopped by this run's pause is given back however the
  // run's scene goes, so that the next scene never starts with time standing still.
  if (paused_) platform::Time::setTimeScale(1);
}
