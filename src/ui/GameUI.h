#pragma once

// ui/: panels brought up and down by game state: GameUI (this file) the base, FadeUI the fading
// panel, GameUICanvas the watcher of the state; UIReStart and UIReviveButton on the result screen;
// ScoreLabels, Localization, PauseButton, Blink, SettingsPanel, EscapeBack; SceneChanger, which
// buttons load scenes through.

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

// The pause panel: plain, shown and hidden at once (a fade could not run at a time scale of 0).
class UIPause : public GameUI {};

