/*
 * Adds sideways motion and a combo to the line's pass logic. The combo is shared by all targets,
 * so one target's outcome sets what the next is worth.
 */
#include "score/BreakTarget.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "score/ScoreManager.h"

// Finds the smallest n whose sum 1 + 2 + ... + n reaches the combo, at most 99: combo 3 gives 2,
// combo 4 gives 3.
int BreakTarget::AddScoreCalc(int combo_count) {
  if (combo_count <= 0) return 0;
  int n = 0;
  while (true) {
    ++n;
    if (n > 98) break;
    combo_count -= n;
    if (combo_count <= 0) break;
  }
  return n;
}

void BreakTarget::Start() {
  BreakLine::Start();
  speed = platform::Random::Range(1.0f, 3.0f);
  if (ScoreManager* score = ScoreManager::Instance(); score && score->score() == 0) combo = 0;
}

void BreakTarget::FixedUpdate() {
  BreakLine::FixedUpdate();
  if (const platform::Camera* cam = platform::Camera::Main()) {
    const float vx = cam->WorldToViewportPoint(transform().position()).x;
    // Set rather than flipped, so a target still beyond the edge keeps heading inward.
    if (vx > 0.9f) direction = -1;
    if (vx < 0.1f) direction = 1;
  }
  transform().Translate({platform::Time::fixedDeltaTime() * speed * static_cast<float>(direction), 0, 0});
}

LinePass BreakTarget::Pass(bool broke) const {
  LinePass pass = BreakLine::Pass(broke);
  pass.isTarget = true;
  pass.combo = combo;
  return pass;
}

void BreakTarget::OnBreak() {
  ++combo;
  // Must precede the base call, which adds addScore and reports it.
  addScore = AddScoreCalc(combo);
  BreakLine::OnBreak();
}

void BreakTarget::OnBreakFail() {
  combo = 0;
  BreakLine::OnBreakFail();
}
