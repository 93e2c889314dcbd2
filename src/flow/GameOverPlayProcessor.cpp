/*
 * Ends a run by telling the player first and announcing runEnded after, so listeners find the
 * player already dead.
 */
#include "flow/GameOverPlayProcessor.h"

#include "platform/core/Log.h"
#include "player/Player.h"

void GameOverPlayProcessor::Start() {
  stagePlayer = platform::Ref<Player>(Player::InScene(scene()));
}

void GameOverPlayProcessor::OnGameOver() {
  platform::Log::Info("Game Over");
  platform::Require(stagePlayer, "GameOverPlayProcessor", "stagePlayer").OnGameOver();
  runEnded.Invoke();
}
