#pragma once

#include <functional>
#include <vector>

#include "flow/GameState.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "ui/GameUI.h"

// Watches the game state and brings its panels up or down when it changes: up on a change into
// one of ActivateStates, down on a change into one of InactivateStates (both, in that order, for a
// state in both lists). The panels are the GameUI components on its object and below that are
// active when it starts; one that is hidden then is never managed by it.
class GameUICanvas : public platform::Component {
 public:
  std::vector<GameState> ActivateStates{GameState::Start};
  std::vector<GameState> InactivateStates{GameState::Start};
  GameState previousState = GameState::Start;
  GameState currentState = GameState::Start;
  std::vector<platform::Ref<GameUI>> gameUIs;
  // Where the state is read; the run driver's when empty. Tests drive a canvas with their own.
  std::function<GameState()> stateSource;

  // Shows or hides every panel's object, without OnActive or OnInactive.
  void SetAllGameUIsActive(bool value);
  void Start() override;

 protected:
  void Update() override;
  virtual void OnActivate();
  virtual void OnInactivate();

 private:
  GameState ReadState() const;
  GameState heardState_ = GameState::Start;  // the driver's, as last told
};
