// Every shipped stage leaves the ball a way through: a search over when to climb, wait or drop.
//
// The ball climbs the centre line at most at its flap speed and falls at most twice as fast; the
// obstacles move by their own rules while a camera rises steadily, so that flyers come into view.
// A stage passes when some such timing takes the ball from below its group to above it without
// ever overlapping a touchable part. The search ignores the view's bottom edge and the feel of
// tapping; it catches stages that no timing can beat, not stages that are merely hard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "GameHarness.h"
#include "app/AutoPlayer.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "stage/DecodeManager.h"
#include "stage/StageRandomizer.h"

using namespace platform;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kBallRadius = 0.3f + 0.04f;  // a little room for the ball's flap wobble
constexpr float kClimb = 5.0f * kDt;          // one step of y per frame at the flap speed
constexpr int kFallSteps = 2;                 // falling: up to twice the climbing speed
constexpr float kLowest = -1.0f, kHighest = 21.5f;
constexpr int kFrames = 60 * 45;

bool Overlaps(const GameObject& part, float y) { return BallOverlapsPart(part, 0, y, kBallRadius); }

bool Passable(EngineHarness& h, const StageData& stage, GameObject& camera) {
  GameObject& group = h.scene().CreateObject("StageGroup");
  DecodeManager::DecodeFromStageData(stage, &group);
  const int rows = static_cast<int>((kHighest - kLowest) / kClimb) + 1;
  std::vector<char> reach(static_cast<std::size_t>(rows), 0), next(static_cast<std::size_t>(rows), 0);
  const int startRow = static_cast<int>((0 - kLowest) / kClimb);
  for (int k = 0; k <= startRow; ++k) reach[static_cast<std::size_t>(k)] = 1;
  bool through = false;
  for (int f = 0; f < kFrames && !through; ++f) {
    camera.transform().setPosition({0, std::min(-2.0f + 2.0f * static_cast<float>(f) * kDt, 16.0f), -10});
    h.Frames(1);
    std::vector<GameObject*> parts;
    h.scene().ForEachWithTag("Gimmick", [&](GameObject& o) { parts.push_back(&o); });
    std::fill(next.begin(), next.end(), 0);
    for (int k = 0; k < rows; ++k) {
      if (!reach[static_cast<std::size_t>(k)]) continue;
      for (int to = std::max(0, k - kFallSteps); to <= std::min(rows - 1, k + 1); ++to) next[static_cast<std::size_t>(to)] = 1;
    }
    for (int k = 0; k < rows; ++k) {
      if (!next[static_cast<std::size_t>(k)]) continue;
      const float y = kLowest + static_cast<float>(k) * kClimb;
      for (const GameObject* part : parts) {
        if (Overlaps(*part, y)) {
          next[static_cast<std::size_t>(k)] = 0;
          break;
        }
      }
      if (next[static_cast<std::size_t>(k)] && y >= 20.5f) through = true;
    }
    reach.swap(next);
  }
  h.scene().Remove(group);
  h.Frames(1);
  return through;
}

// The game's templates on the shipped assets, under a main camera that the search moves.
struct PassabilityHarness : ContentHarness {
  PassabilityHarness() : ContentHarness(kDt), camera(scene().CreateObject("Main Camera")) {
    camera.setTag("MainCamera");
    camera.AddComponent<Camera>().orthographicSize = 5;
  }
  GameObject& camera;
};

}  // namespace

TEST(StagePassability, EveryShippedStageHasAWayThrough) {
  PassabilityHarness h;
  GameObject& camera = h.camera;
  auto all = AllStageData::Load(StageRandomizer::allStageDataPath);
  ASSERT_TRUE(all);
  int stages = 0;
  for (const auto& [level, list] : all->allStageDictionary) {
    for (const StageData& stage : list) {
      ++stages;
      if (Passable(h, stage, camera)) continue;
      // Say which obstacles are impassable even alone, so that the stage can be mended.
      std::string alone;
      for (std::size_t i = 0; i < stage.GimmickDataArray().size(); ++i) {
        StageData one;
        one.gimmickDataArray = {stage.GimmickDataArray()[i]};
        if (!Passable(h, one, camera)) alone += " gimmickDataArray[" + std::to_string(i) + "]";
      }
      ADD_FAILURE() << stage.assetPath << " (level " << level << ") has no way through"
                    << (alone.empty() ? "; each obstacle alone has one" : "; impassable alone:" + alone);
    }
  }
  EXPECT_GE(stages, 30);
  EXPECT_TRUE(h.log.lines.empty() || !h.log.Contains("error:")) << h.log.lines.front();
}

// The search itself must reject a stage that no timing can pass.
TEST(StagePassability, AWallAcrossTheWholeCourseIsRejected) {
  PassabilityHarness h;
  StageData closed;
  // A still block wider than the view: it always covers x = 0.
  closed.gimmickDataArray.emplace_back("MoveWall", Vec3{0, 8, 0},
                                       std::vector<std::string>{"True", "6", "0.5", "0", "0"});
  EXPECT_FALSE(Passable(h, closed, h.camera));
}
