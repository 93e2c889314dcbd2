#include "flow/GameOverManager.h"

#include "platform/core/Engine.h"
#include "player/Player.h"

void GameOverManager::Start() {
  platform::GameObject* p = scene().FindWithTag("Player");
  stagePlayer = p ? p->GetComponent<Player>() : nullptr;
  gameoverProcessor = nullptr;
  for (const auto& c : gameObject().components()) {
    if (auto* processor = dynamic_cast<IGameOverProcessor*>(c.get())) {
      gameoverProcessor = processor;
      break;
    }
  }
  isGameOver_ = false;
}

void GameOverManager::Update() {
  if (!isGameOver_ && IsGameOverInPlayStage()) isGameOver_ = true;
}

bool GameOverManager::IsGameOverInPlayStage() const {
  return stagePlayer->isAttackedObject() || stagePlayer->isOutOfScreen();
}

void GameOverManager::ExecuteGameOver() {
  if (isGameOver_) gameoverProcessor->OnGameOver();
}

void GameOverDebugProcessor::OnGameOver() { platform::Engine::Current().ReloadScene(); }
