#pragma once

#include "flow/IGameOverProcessor.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Listeners.h"

class Player;

// What ending a run decides: the player dies (it stops flapping and falls still). What the game
// shows and keeps of the end (the result caption, the saved scores, the screenshot, the sound)
// listens to runEnded.
class GameOverPlayProcessor : public platform::Component, public IGameOverProcessor {
 public:
  void OnGameOver() override;

  void Start() override;

  platform::Ref<Player> stagePlayer;  // found at its start

  // Told once the end is carried out: the player is dead and the run's score is final. Class-wide,
  // like the driver's announcements; a component's listener goes with it.
  static inline platform::Listeners<> runEnded;
};
