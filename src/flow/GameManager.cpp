/*
 * Drives a run as a state machine whose transitions all pass through the `m_state` setter. Start
 * gathers the parts, has the course laid and waits for a tap; that tap begins Play, the one state
 * in which the physics step counts time and looks for the end of the run. Revive clears the end
 * and waits for a tap again, while Pause leaves a listener that resumes on the next one.
 */
#include "flow/GameManager.h"

#include "flow/GameOverManager.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "input/InputController.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "player/CameraController.h"
#include "player/Player.h"
#include "score/ScoreManager.h"
#include "stage/StageManager.h"

const char* ToString(GameState state) {
  switch (state) {
    case GameState::Start: return "Start";
    case GameState::Play: return "Play";
    case GameState::GameOver: return "GameOver";
    case GameState::Pause: return "Pause";
    case GameState::Revive: return "Revive";
  }
  // Reached only by a value outside the enumeration, such as a cast integer.
  return "Unknown";
}

namespace {
template <class T>
T& Need(const platform::Ref<T>& ref, std::string_view field) {
  return platform::Require(ref, "GameManager", field);
}
}  // namespace

GameManager* GameManager::Instance() {
  return platform::Engine::Current().scene().Single<GameManager>("GameController");
}

void GameManager::m_state(GameState state) {
  _state = state;
  // Set before the listeners are told, so they find counting already switched; without a score
  // component this step is skipped.
  if (ScoreManager* score = scoreManager.Get()) score->counting = state == GameState::Play;
  platform::Log::Info(ToString(state));
  stateChanged.Invoke(state);
}

void GameManager::Start() {
  // First, so that the state set next reaches the score's count.
  scoreManager = platform::Ref<ScoreManager>(GetComponent<ScoreManager>());
  m_state(GameState::Start);
  playTime = 0;
  platform::GameObject* playerObject = scene().FindWithTag("Player");
  stagePlayer = platform::Ref<Player>(playerObject ? playerObject->GetComponent<Player>() : nullptr);
  gameoverManager = platform::Ref<GameOverManager>(GetComponent<GameOverManager>());
  stageManager = platform::Ref<StageManager>(GetComponent<StageManager>());
  pauseManager = platform::Ref<PauseManager>(GetComponent<PauseManager>());
  reviveManager = platform::Ref<ReviveManager>(GetComponent<ReviveManager>());
  runStarting.Invoke();
  Need(stageManager, "stageManager").Init(playerObject);
  AddStartToPlayTranslateAction();
  runReady.Invoke();
}

void GameManager::AddStartToPlayTranslateAction() {
  Need(input, "input").inputAction.Add(this, "StartToPlayTranslateAction", [this] {
    m_state(GameState::Play);
    // One tap is enough: left in place, the listener would turn a tap after game over back into
    // Play.
    Need(input, "input").inputAction.Remove(this, "StartToPlayTranslateAction");
  });
}

void GameManager::FixedUpdate() {
  if (_state != GameState::Play) return;
  // A revive does not reset this: 40 seconds before it and 15 after are announced as 55.
  playTime += platform::Time::fixedDeltaTime();
  JudgeGameOver();
}

void GameManager::JudgeGameOver() {
  if (Need(gameoverManager, "gameoverManager").isGameOver()) GameOver();
}

void GameManager::GameOver() {
  // Leaving Play also stops the check in FixedUpdate, so a flag that stays raised ends the run
  // once.
  m_state(GameState::GameOver);
  runEnding.Invoke(playTime);
  Need(gameoverManager, "gameoverManager").ExecuteGameOver();
}

void GameManager::Revive() {
  m_state(GameState::Revive);
  // Lowers the flag before a tap can return to Play; otherwise the next physics step there would
  // end the run again.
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
  // Removed here rather than in the listener, so a direct call to Resume clears it too.
  Need(input, "input").inputAction.Remove(this, "Resume");
}
