#pragma once

#include "platform/core/Component.h"

// Makes the graphic on its object breathe (its tint's alpha), on real time so that it still moves
// while the game is paused: a caption asking for a tap.
class Blink : public platform::Component {
 public:
  float period = 1.6f;   // seconds
  float minimum = 0.6f;  // lowest alpha factor
  void Update() override;
};
