#pragma once

#include "platform/core/Component.h"

// Wipes the store on a first play, when it is created: before any component of its scene starts.
class SaveDataInitializer : public platform::Component {
 public:
  void OnCreate() override;
};
