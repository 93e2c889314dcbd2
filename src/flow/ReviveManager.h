#pragma once

#include "platform/core/Component.h"

// Lets an ended run go on, once. What earns the revive (a rewarded video watched to its end) is the
// game's; this is the revive itself.
class ReviveManager : public platform::Component {
 public:
  bool IsRevived() const { return isOnceRevive; }
  // Revives the ended run through the driver and spends the run's one revive.
  void OnRevive();

  bool isOnceRevive = false;
};
