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
template <class T>
T& Need(const platform::Ref<T>& ref, std::string_view field) {
  return platform::Require(ref, "GameManager", field);
}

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
  stagePlayer = platform::Ref<Player>(playerObject ? playerObject->GetComponent<Player>() : nullptr);
  gameoverManager = platform::Ref<GameOverManager>(GetComponent<GameOverManager>());
  stageManager = platform::Ref<StageManager>(GetComponent<StageManager>());
  pauseManager = platform::Ref<PauseManager>(GetComponent<PauseManager>());
  reviveManager = platform::Ref<ReviveManager>(GetComponent<ReviveManager>());
  platform::Log::Info("Previos Score : " + Meters(SaveDataManager::PreviousScore()));
  platform::Log::Info("High Score : " + Meters(SaveDataManager::HighScore()));
  Need(stageManager, "stageManager").Init(playerObject);
  AddStartToPlayTranslateAction();
  RankingManager::Register_First_Cloud("mobbit", 0);
}

void GameManager::AddStartToPlayTranslateAction() {
  Need(input, "input").inputAction.Add(this, "StartToPlayTranslateAction", [this] {
    m_state(GameState::Play);
    Need(input, "input").inputAction.Remove(this, "StartToPlayTranslateAction");
  });
}

void GameManager::FixedUpdate() {
  if (_state != GameState::Play) return;
  playTime += platform::Time::fixedDeltaTime();
  JudgeGameOver();
}

void GameManager::JudgeGameOver() {
  if (Need(gameoverManager, "gameoverManager").isGameOver()) GameOver();
}

void GameManager::GameOver() {
  m_state(GameState::GameOver);
  platform::Engine::Current().services().analytics->SendEvent(
      "GamePlay", {{"playTime", static_cast<long long>(static_cast<int>(playTime))}});
  Need(gameoverManager, "gameoverManager").ExecuteGameOver();
}

void GameManager::Revive() {
  m_state(GameState::Revive);
  Need(gameoverManager, "gameoverManager").ExecuteRevive();
  Need(stagePlayer, "stagePlayer").OnRevive();
  if (platform::Camera* cam = platform::Camera::Main()) {
    if (auto* controller = cam->GetComponent<CameraController>()) controller->ResetCamera();
  }
  Need(stageManager, "stageManager").OnRevive();
  AddStartToPlayTranslateAction();
}

void GameManager::Pause() {
  m_state(GameState::Pause);
  Need(pauseManager, "pauseManager").Pause();
  Need(input, "input").inputAction.Add(this, "Resume", [this] { Resume(); });
}

void GameManager::Resume() {
  m_state(GameState::Play);
  Need(pauseManager, "pauseManager").Resume();
  Need(input, "input").inputAction.Remove(this, "Resume");
}
