#pragma once

#include "flow/IGameOverProcessor.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class Player;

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

  platform::Ref<Player> stagePlayer;  // found at its start
  platform::Ref<platform::GameObject> GameOverText;  // set in the scene
  platform::Ref<platform::GameObject> ReloadButton;  // set in the scene
};
