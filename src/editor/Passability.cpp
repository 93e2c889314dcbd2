/*
 * Follows every timing at once by keeping a set of reachable heights rather than single paths. The
 * centre line is cut into rows one climbing step apart; each frame the engine moves the obstacles,
 * the set spreads to the rows a ball could get to, and rows the overlap test hits are struck out.
 * The search ends when a row at 20.5 or higher survives, when no row does, or after 2700 frames.
 */
#include "editor/Passability.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "stage/DecodeManager.h"

namespace editor {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kBallRadius = 0.3f + 0.04f;  // a little room for the ball's flap wobble
constexpr float kClimb = 5.0f * kDt;          // one step of y per frame at the flap speed
constexpr int kFallSteps = 2;                 // falling: up to twice the climbing speed
constexpr float kLowest = -1.0f, kHighest = 21.5f;
constexpr float kThrough = 20.5f;
constexpr int kFrames = 60 * 45;

}  // namespace

Passage SearchPassage(platform::Engine& engine, const StageData& stage, platform::GameObject& camera,
                      const BallOverlap& overlaps) {
  platform::Scene& scene = engine.scene();
  platform::GameObject& group = scene.CreateObject("StageGroup");
  DecodeManager::DecodeFromStageData(stage, &group);
  const int rows = static_cast<int>((kHighest - kLowest) / kClimb) + 1;
  std::vector<char> reach(static_cast<std::size_t>(rows), 0), next(static_cast<std::size_t>(rows), 0);
  const int startRow = static_cast<int>((0 - kLowest) / kClimb);
  for (int k = 0; k <= startRow; ++k) reach[static_cast<std::size_t>(k)] = 1;
  Passage result;
  result.failHeight = 0;
  bool alive = true;
  for (int f = 0; f < kFrames && !result.passable && alive; ++f) {
    // Starts at -2 and rises 2 units a second, so it stops at 16 after 9 seconds, frame 540.
    camera.transform().setPosition({0, std::min(-2.0f + 2.0f * static_cast<float>(f) * kDt, 16.0f), -10});
    engine.Iterate();
    // Gathered afresh after each Iterate, since pointers from an earlier frame may no longer be
    // valid.
    std::vector<platform::GameObject*> parts;
    scene.ForEachWithTag("Gimmick", [&](platform::GameObject& o) { parts.push_back(&o); });
    std::fill(next.begin(), next.end(), 0);
    for (int k = 0; k < rows; ++k) {
      if (!reach[static_cast<std::size_t>(k)]) continue;
      // From row 50 the ball can be in rows 48 to 51 next: two down, one down, still, or one up.
      for (int to = std::max(0, k - kFallSteps); to <= std::min(rows - 1, k + 1); ++to) next[static_cast<std::size_t>(to)] = 1;
    }
    alive = false;
    for (int k = 0; k < rows; ++k) {
      if (!next[static_cast<std::size_t>(k)]) continue;
      const float y = kLowest + static_cast<float>(k) * kClimb;
      for (const platform::GameObject* part : parts) {
        if (overlaps(*part, 0, y, kBallRadius)) {
          next[static_cast<std::size_t>(k)] = 0;
          break;
        }
      }
      if (!next[static_cast<std::size_t>(k)]) continue;
      alive = true;
      result.failHeight = std::max(result.failHeight, y);
      if (y >= kThrough) result.passable = true;
    }
    reach.swap(next);
  }
  scene.Remove(group);
  engine.Iterate();
  return result;
}

}  // namespace editor
