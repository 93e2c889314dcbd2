#include "flow/GameOverManager.h"
#include "flow/IGameOverProcessor.h"

#include <cstdio>

#include "flow/GameManager.h"
#include "flow/SaveDataManager.h"
#include "online/CaptureScreen.h"
#include "online/RewardVideoManager.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "player/Player.h"
#include "presentation/SEPlayer.h"
#include "presentation/VibrationPlayer.h"
#include "score/ScoreManager.h"

void GameOverManager::Start() {
  stagePlayer = Player::InScene(scene());
  gameoverProcessor = nullptr;
  for (const auto& c : gameObject().components()) {
    if (auto* processor = dynamic_cast<IGameOverProcessor*>(c.get())) {
      gameoverProcessor = processor;
      break;
    }
  }
  isGameOver_ = false;
}

void GameOverManager::FixedUpdate() {
  if (!isGameOver_ && IsGameOverInPlayStage()) isGameOver_ = true;
}

bool GameOverManager::IsGameOverInPlayStage() const {
  return stagePlayer->isAttackedObject() || stagePlayer->isOutOfScreen();
}

void GameOverManager::ExecuteGameOver() {
  if (isGameOver_) gameoverProcessor->OnGameOver();
}

