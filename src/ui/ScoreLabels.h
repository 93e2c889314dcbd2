#pragma once

#include <string>

#include "platform/core/Component.h"

namespace platform {
class Text;
}

// Writes a score as a whole number, rounded to the nearest ("F0").
std::string FormatScore(float score);

// The live score, every frame.
class UIScore : public platform::Component {
 public:
  void Start() override;
  void Update() override;
  platform::Text* myTextComponent = nullptr;
};

// The stored best score, at every activation of its object.
class UIHighScore : public platform::Component {
 public:
  void OnEnable() override;
  platform::Text* myTextComponent = nullptr;
};

// "前回: " or "Last: " and the stored previous score, at every activation of its object, so that
// a label shown before a run always names the run before it.
class UIPreviousScore : public platform::Component {
 public:
  void OnEnable() override;
  platform::Text* myTextComponent = nullptr;
};
