#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "flow/GameState.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"

// The band across the top centre kept for the live score label: 640 x 200 reference units whose
// top edge is 60 below the top of the view (x 220..860, y 1660..1860 on the 1080 x 1920 canvas),
// clear of the pause button in the top-right corner.
void PlaceLiveScore(platform::Widget& label);

// The base of every panel of the interface. A panel is up while its object is shown.
class GameUI : public platform::Component {
 public:
  // Called after the canvas has shown the panel's object. Does nothing here.
  virtual void OnActive() {}
  // Takes the panel down; here by hiding its object at once.
  virtual void OnInactive();
};

// A panel that fades in and out: the alpha of all its images and texts ramps over a set time of
// scaled game time, so a fade stands still while the game is paused. A fade starts from whatever
// alpha the graphics have; a fade-out hides the panel when it ends.
class FadeUI : public GameUI {
 public:
  float FadeInTime = 1;
  float FadeOutTime = 1;
  // Fades take twice as long for a player who asked for reduced motion, unless the fade bounds
  // how long a control can be pressed: that would change what a run allows.
  bool slowerForReducedMotion = true;
  static constexpr float kReducedMotionSlowdown = 2;
  // Gathered anew at each OnActive and OnInactive: the panel's own and its active descendants'.
  std::vector<platform::Ref<platform::Image>> images;
  std::vector<platform::Ref<platform::Text>> texts;
  // The stop flags of the fade-in and fade-out last started; null when none is held. A sequence
  // whose flag is set ends at its next step without touching anything.
  std::shared_ptr<bool> fadeInSequence;
  std::shared_ptr<bool> fadeOutSequence;

  void OnActive() override;
  void OnInactive() override;

 private:
  void Gather();
  void Step(float sign, float length);
  float Length(float FadeUI::*length) const;
  // Ramps the alpha by `sign` over the length that `length` names; a fade-out hides the panel at
  // its end unless stopped.
  platform::Task Fade(std::shared_ptr<bool> stopped, float sign, float FadeUI::*length);
  platform::Task FadeInSequence(std::shared_ptr<bool> stopped);
  platform::Task FadeOutSequence(std::shared_ptr<bool> stopped);
};

// The pause panel: plain, shown and hidden at once (a fade could not run at a time scale of 0).
class UIPause : public GameUI {};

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
};
