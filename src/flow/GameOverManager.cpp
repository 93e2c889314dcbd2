/*
 * Watches the player on each fixed step and keeps the result as a flag, which the driver polls and
 * later answers by asking for the end. The flag stays up until a revive lowers it, even if the
 * player's condition has cleared.
 */
#include "flow/GameOverManager.h"

#include "flow/IGameOverProcessor.h"
#include "platform/core/Handle.h"
#include "player/Player.h"

void GameOverManager::Start() {
  stagePlayer = platform::Ref<Player>(Player::InScene(scene()));
  gameoverProcessor = nullptr;
  // The first component on this object that implements the interface is taken, whatever its class.
  // The pointer does not own it.
  for (const auto& c : gameObject().components()) {
    if (auto* processor = dynamic_cast<IGameOverProcessor*>(c.get())) {
      gameoverProcessor = processor;
      break;
    }
  }
  isGameOver_ = false;
  platform::Require(stagePlayer, "GameOverManager", "stagePlayer");
}

void GameOverManager::FixedUpdate() {
  if (!isGameOver_ && IsGameOverInPlayStage()) isGameOver_ = true;
}

bool GameOverManager::IsGameOverInPlayStage() const {
  // Without a player there is nothing to end; its start has said so once.
  const Player* player = stagePlayer.Get();
  return player && (player->isAttackedObject() || player->isOutOfScreen());
}

void GameOverManager::ExecuteGameOver() {
  // Without a raised flag the request does nothing, and a missing processor goes unreported.
  if (!isGameOver_) return;
  if (!gameoverProcessor) platform::FailWiring("GameOverManager", "gameoverProcessor", "is not set");
  gameoverProcessor->OnGameOver();
}

