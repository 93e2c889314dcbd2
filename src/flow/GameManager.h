#pragma once

// flow/: how a run goes, the top of the simulation. GameManager (this file) is the state machine
// and run driver; GameOverManager raises the game-over flag and GameOverPlayProcessor ends the run;
// PauseManager and ReviveManager pause and revive. GameState.h names the states. What the game
// keeps of a run (saved scores, the ranking, analytics) listens to the announcements here.

#include "flow/GameState.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Listeners.h"

class GameOverManager;
class InputController;
class PauseManager;
class Player;
class ReviveManager;
class ScoreManager;
class StageManager;

// Drives the game scene from its load to the end of a run: the state machine, the first tap,
// play time, game over, pause, resume and revive. Lives on the object tagged "GameController".
class GameManager : public platform::Component {
 public:
  // The driver of the loaded scene; looked up again once the cached one is gone.
  static GameManager* Instance();

  GameState GetCurrentState() const { return _state; }
  void Pause();
  void Resume();
  void Revive();

  void Start() override;
  void FixedUpdate() override;

  // Found at its start: the player by tag, the managers on its own object.
  platform::Ref<Player> stagePlayer;
  platform::Ref<GameOverManager> gameoverManager;
  platform::Ref<StageManager> stageManager;
  platform::Ref<PauseManager> pauseManager;
  platform::Ref<ReviveManager> reviveManager;
  platform::Ref<ScoreManager> scoreManager;  // told whether passes score: in Play only
  double playTime = 0;  // seconds of play; a float total would round away frames after hours
  // The touch input whose action the driver listens to; set by the scene.
  platform::Ref<InputController> input;

  // Told of every state change after it is logged: the canvases, the break lines, the program's
  // summary. Class-wide, so that a subscription outside the scene hears the driver of every load;
  // a component's listener goes with it.
  static inline platform::Listeners<GameState> stateChanged;
  // Told at the driver's start, once the state is Start and the parts are found, before the course
  // is laid: the game logs the saved scores here.
  static inline platform::Listeners<> runStarting;
  // Told as the last step of the driver's start, once the course is laid and the first tap is
  // listened for: the game registers on the board here.
  static inline platform::Listeners<> runReady;
  // Told when a run has ended, with its seconds of play, after the state has become GameOver and
  // before the end is carried out (the player's death, the processor).
  static inline platform::Listeners<double> runEnding;

 private:
  GameState m_state() const { return _state; }
  void m_state(GameState state);
  void AddStartToPlayTranslateAction();
  void JudgeGameOver();
  void GameOver();

  GameState _state = GameState::Start;
};
