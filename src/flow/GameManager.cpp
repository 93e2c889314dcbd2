#include "flow/GameManager.h"

#include <cstdio>

#include "flow/GameOverManager.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "flow/SaveDataManager.h"
#include "input/InputController.h"
#include "online/RankingManager.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "player/CameraController.h"
#include "player/Player.h"
#include "stage/StageManager.h"

const char* ToString(GameState state) {
  switch (state) {
    case GameState::Start: return "Start";
    case GameState::Play: return "Play";
    case GameState::GameOver: return "GameOver";
    case GameState::Pause: return "Pause";
    case GameState::Revive: return "Revive";
  }
  return "Unknown";
}

namespace {
std::string Meters(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2fm", static_cast<double>(value));
  return buf;
}
}  // namespace

GameManager* GameManager::Instance() {
  return platform::Engine::Current().scene().Single<GameManager>("GameController");
}

void GameManager::m_state(GameState state) {
  _state = state;
  platform::Log::Info(ToString(state));
  stateChanged.Invoke(state);
}

void GameManager::Start() {
  m_state(GameState::Start);
  playTime = 0;
  platform::GameObject* playerObject = scene().FindWithTag("Player");
  stagePlayer = playerObject ? playerObject->GetComponent<Player>() : nullptr;
  gameoverManager = GetComponent<GameOverManager>();
  stageManager = GetComponent<StageManager>();
  pauseManager = GetComponent<PauseManager>();
  reviveManager = GetComponent<ReviveManager>();
  platform::Log::Info("Previos Score : " + Meters(SaveDataManager::PreviousScore()));
  platform::Log::Info("High Score : " + Meters(SaveDataManager::HighScore()));
  stageManager->Init(playerObject);
  AddStartToPlayTranslateAction();
  RankingManager::Register_First_Cloud("mobbit", 0);
}

void GameManager::AddStartToPlayTranslateAction() {
  input->inputAction.Add(this, "StartToPlayTranslateAction", [this] {
    m_state(GameState::Play);
    input->inputAction.Remove(this, "StartToPlayTranslateAction");
  });
}

void GameManager::FixedUpdate() {
  if (_state != GameState::Play) return;
  playTime += platform::Time::fixedDeltaTime();
  JudgeGameOver();
}

void GameManager::JudgeGameOver() {
  if (gameoverManager->isGameOver()) GameOver();
}

void GameManager::GameOver() {
  m_state(GameState::GameOver);
  platform::Engine::Current().services().analytics->SendEvent(
      "GamePlay", {{"playTime", static_cast<long long>(static_cast<int>(playTime))}});
  gameoverManager->ExecuteGameOver();
}

void GameManager::Revive() {
  m_state(GameState::Revive);
  gameoverManager->ExecuteRevive();
  stagePlayer->OnRevive();
  if (platform::Camera* cam = platform::Camera::Main()) {
    if (auto* controller = cam->GetComponent<CameraController>()) controller->ResetCamera();
  }
  stageManager->OnRevive();
  AddStartToPlayTranslateAction();
}

void GameManager::Pause() {
  m_state(GameState::Pause);
  pauseManager->Pause();
  input->inputAction.Add(this, "Resume", [this] { Resume(); });
}

void GameManager::Resume() {
  m_state(GameState::Play);
  pauseManager->Resume();
  input->inputAction.Remove(this, "Resume");
}
