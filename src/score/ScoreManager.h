#pragma once

// score/: ScoreManager (this file), the score and greatest height of a run; BreakLineGenerator
// spawns the lines; BreakLine scores a pass through its area; BreakTarget adds the combo bonus.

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
  // Whether passes through lines score now; the run driver says so at every change of state, and
  // only Play counts. Lines of a scene without a driver never score.
  bool counting = false;

  void Start() override;
  void FixedUpdate() override { CalculateScore(); }

  float offset = 0;
  platform::Ref<platform::GameObject> playerObject;

 private:
  void CalculateScore();
  float score_ = 0;
  float maxHeight_ = 0;
};
