#pragma once

#include "flow/IGameOverProcessor.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class Player;

// Raises the game-over flag when the player has touched an obstacle or dropped below the view, and
// hands the end of the run to the processor when the driver asks.
class GameOverManager : public platform::Component {
 public:
  bool isGameOver() const { return isGameOver_; }
  void ExecuteGameOver();
  void ExecuteRevive() { isGameOver_ = false; }

  void Start() override;
  void FixedUpdate() override;

  platform::Ref<Player> stagePlayer;  // found at its start
  IGameOverProcessor* gameoverProcessor = nullptr;

 private:
  bool IsGameOverInPlayStage() const;
  bool isGameOver_ = false;
};

