#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class Player;

// What ending a run means; exactly one component fulfilling it sits beside GameOverManager.
class IGameOverProcessor {
 public:
  virtual ~IGameOverProcessor() = default;
  virtual void OnGameOver() = 0;
};

// Raises the game-over flag when the player has touched an obstacle or dropped below the view, and
// hands the end of the run to the processor when the driver asks.
class GameOverManager : public platform::Component {
 public:
  bool isGameOver() const { return isGameOver_; }
  void ExecuteGameOver();
  void ExecuteRevive() { isGameOver_ = false; }

  void Start() override;
  void Update() override;

  Player* stagePlayer = nullptr;
  IGameOverProcessor* gameoverProcessor = nullptr;

 private:
  bool IsGameOverInPlayStage() const;
  bool isGameOver_ = false;
};

// What the real game does when a run ends: death looks, the result caption and restart control,
// the previous and best scores, vibration, a screenshot, the game-over sound, and a rewarded
// video made ready for a revive.
class GameOverPlayProcessor : public platform::Component, public IGameOverProcessor {
 public:
  void OnGameOver() override;
  // Both reload the scene at once; the restart button (also Return or R) calls OnRestart.
  void OnRestart();
  void ReloadScene();

  void Start() override;

  Player* stagePlayer = nullptr;
  platform::Ref<platform::GameObject> GameOverText;  // set in the scene
  platform::Ref<platform::GameObject> ReloadButton;  // set in the scene
};

// A debugging processor: reloads the scene at once, shows and saves nothing.
class GameOverDebugProcessor : public platform::Component, public IGameOverProcessor {
 public:
  void OnGameOver() override;
};
