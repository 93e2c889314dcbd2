// Every shipped stage leaves the ball a way through: the editor's search over when to climb, wait
// or drop (editor/Passability.h) on every stage the course loads.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "GameHarness.h"
#include "app/AutoPlayer.h"
#include "editor/Passability.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "stage/StageRandomizer.h"

using namespace platform;

namespace {

constexpr float kDt = 1.0f / 60.0f;

bool Passable(EngineHarness& h, const StageData& stage, GameObject& camera) {
  return editor::SearchPassage(h.engine, stage, camera, BallOverlapsPart).passable;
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

// The ball falls up to twice as fast as it climbs (10 and 5 units a second): a way through that
// needs a drop faster than the climb is found, and one that needs more than twice is not. The
// fixture is a hazard in time: below 8 is closed for a tenth of a second, two seconds in, then
// above `ceiling` `after` frames later; in between the ball must fall from 8 to the ceiling.
TEST(StagePassability, AFallFasterThanTheClimbIsAWayThrough) {
  struct Case {
    const char* name;
    float ceiling;
    long after;  // frames from the end of the first closing to the start of the second
    bool passable;
  };
  const Case cases[] = {
      {"3.5 down in 31 frames: 6.8 a second", 4.5f, 31, true},
      {"5 down in 25 frames: 12 a second", 3.0f, 25, false},
  };
  for (const Case& c : cases) {
    PassabilityHarness h;
    StageData stage;
    // Something the search must look at; the hazard below decides what it touches.
    stage.gimmickDataArray.emplace_back("MoveWall", Vec3{9, 30, 0}, std::vector<std::string>{"True", "1", "0.5", "0", "0"});
    std::optional<long> first;
    const editor::BallOverlap hazard = [&](const GameObject&, float, float y, float) {
      if (!first) first = Time::frameCount();
      const long f = Time::frameCount() - *first;
      if (f >= 120 && f < 126) return y < 8;
      if (f >= 126 + c.after && f < 132 + c.after) return y > c.ceiling;
      return false;
    };
    EXPECT_EQ(editor::SearchPassage(h.engine, stage, h.camera, hazard).passable, c.passable) << c.name;
  }
}
