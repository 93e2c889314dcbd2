#include "flow/GameOverPlayProcessor.h"

#include <cstdio>

#include "flow/GameManager.h"
#include "flow/IGameOverProcessor.h"
#include "flow/SaveDataManager.h"
#include "online/CaptureScreen.h"
#include "online/RewardVideoManager.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "player/Player.h"
#include "presentation/SEPlayer.h"
#include "presentation/VibrationPlayer.h"
#include "score/ScoreManager.h"

void GameOverPlayProcessor::Start() {
  stagePlayer = platform::Ref<Player>(Player::InScene(scene()));
}

void GameOverPlayProcessor::OnGameOver() {
  if (RewardVideoManager* video = RewardVideoManager::Instance()) video->loadVideo();
  platform::Log::Info("Game Over");
  platform::Require(stagePlayer, "GameOverPlayProcessor", "stagePlayer").OnGameOver();
  if (platform::GameObject* text = GameOverText.Get()) text->setActive(true);
  if (platform::GameObject* button = ReloadButton.Get()) button->setActive(true);
  ScoreManager* score = ScoreManager::Instance();
  SaveDataManager::PreviousScore(score->score());
  VibrationPlayer::Vibrate(VibrationType::Normal);
  CaptureScreen::Capture();
  char line[64];
  std::snprintf(line, sizeof line, "Score is %.2fm", static_cast<double>(score->maxHeight()));
  platform::Log::Info(line);
  if (score->score() > SaveDataManager::HighScore()) {
    platform::Log::Info("HighScore! ");
    SaveDataManager::HighScore(score->score());
  }
  // Last, so that a broken sound list cannot cost the saved best score.
  if (SEPlayer* se = SEPlayer::Instance()) se->Play("gameover");
}

void GameOverPlayProcessor::OnRestart() { ReloadScene(); }

void GameOverPlayProcessor::ReloadScene() { platform::Engine::Current().ReloadScene(); }
