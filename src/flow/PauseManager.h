#pragma once

#include "platform/core/Component.h"

class Player;

// Freezes and unfreezes play through the engine's global time scale.
class PauseManager : public platform::Component {
 public:
  void Start() override;
  void Pause();
  void Resume();

  Player* player = nullptr;
};

// Lets an ended run go on once, after a rewarded video watched to its end.
class ReviveManager : public platform::Component {
 public:
  void Revive();
  bool IsRevived() const { return isOnceRevive; }

  bool isOnceRevive = false;

 private:
  void OnRevive();
};
