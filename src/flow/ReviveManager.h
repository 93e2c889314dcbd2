#pragma once

#include "platform/core/Component.h"

// Lets an ended run go on once, after a rewarded video watched to its end.
class ReviveManager : public platform::Component {
 public:
  void Revive();
  bool IsRevived() const { return isOnceRevive; }

  bool isOnceRevive = false;

 private:
  void OnRevive();
};
