#pragma once

#include "platform/core/Component.h"

// Lifts the widget on its object and fades its text label out: a score that floats away.
// Runs on scaled time, so it holds still while the game is paused.
class FloatingLabel : public platform::Component {
 public:
  float riseSpeed = 140;    // reference-canvas units per second
  float holdSeconds = 0.6f;  // fully visible this long
  float fadeSeconds = 0.9f;

  void Start() override;
  void Update() override;

 private:
  float age_ = 0;
  float startAlpha_ = 1;
  float startOutlineAlpha_ = 0;
};
