#pragma once

// session/: the game around the simulation's runs, the top of the game below its scenes.
// RunSession (this file) keeps and shows what a run leaves; TutorialManager runs the first play.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Graphic.h"

class ReviveManager;


// What the game makes of a run as the simulation announces it. At the driver's start: the saved
// scores in the log, and the registration on the ranking board. When a run ends: the analytics
// event with its play time and a rewarded video made ready for a revive; once the end is carried
// out: the result caption and restart control, the previous and best scores saved (a new best sent
// to the board), vibration, a screenshot and the game-over sound. And the two ways on from the
// result screen: a revive earned by a video watched to its end, and a restart.
class RunSession : public platform::Component {
 public:
  platform::Ref<ReviveManager> reviveManager;        // set in the scene
  platform::Ref<platform::GameObject> GameOverText;  // set in the scene
  platform::Ref<platform::GameObject> ReloadButton;  // set in the scene
  // The result's caption over the best score: "New best!" when this game over raised it.
  platform::Ref<platform::Text> BestCaption;  // set in the scene

  // Plays a ready video, once per run, and revives when it has been watched to its end. Without a
  // ready video nothing happens, and the press may be repeated.
  void Revive();
  // Both reload the scene at once; the restart button (also Return or R) calls OnRestart.
  void OnRestart();
  void ReloadScene();

  // Subscribed as it is created, before any component starts: the driver announces its start from
  // its own start.
  void OnCreate() override;

 private:
  void OnRunStarting();
  void OnRunEnding(double playTime);
  void OnRunEnded();
};
