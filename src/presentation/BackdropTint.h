#pragma once

#include "platform/core/Component.h"

// Colours its object's sprite from the view's background each frame, so scenery such as the hills
// under the start stays a shade of whatever colour scheme the scene load drew.
class BackdropTint : public platform::Component {
 public:
  float saturationAdd = 0.1f;
  float valueScale = 0.8f;

  void Update() override;
};
