#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

// The two numbers of a run: the score earned by breaking lines and targets, and the greatest
// height above the player's starting point.
class ScoreManager : public platform::Component {
 public:
  static ScoreManager* Instance();

  float score() const { return score_; }
  float maxHeight() const { return maxHeight_; }
  void AddScore(float points) { score_ += points; }

  void Start() override;
  void FixedUpdate() override { CalculateScore(); }

  float offset = 0;
  platform::Ref<platform::GameObject> playerObject;

 private:
  void CalculateScore();
  float score_ = 0;
  float maxHeight_ = 0;
};
