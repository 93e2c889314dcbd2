/*
 * Stops and restarts time through the global scale, then passes the change on to the player.
 */
#include "flow/PauseManager.h"

#include "platform/core/Time.h"
#include "player/Player.h"

void PauseManager::Start() {
  player = platform::Ref<Player>(Player::InScene(scene()));
}

void PauseManager::Pause() {
  platform::Time::setTimeScale(0);
  platform::Require(player, "PauseManager", "player").OnPause();
}

void PauseManager::Resume() {
  // Goes to 1 whatever the scale was before the pause.
  platform::Time::setTimeScale(1);
  platform::Require(player, "PauseManager", "player").OnResume();
}

