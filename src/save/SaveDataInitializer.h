#pragma once

#include "platform/core/Component.h"

// Wipes the store on a first play, when it is created: before any component of its scene starts.
// The first scene of an installation makes one (the Game scene or the board), and the wipe then
// counts as done; the first-play card is owed from then on (SaveDataManager::TutorialPending).
class SaveDataInitializer : public platform::Component {
 public:
  void OnCreate() override;
};
