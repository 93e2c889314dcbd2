#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "platform/core/Random.h"
#include "platform/render/StepPose.h"
#include "score/ScoreManager.h"
#include "stage/StageManager.h"

using namespace platform;

namespace {

struct RunOutcome {
  float score = 0;
  float maxHeight = 0;
  long gameOverStep = -1;
  int stage = 0;
};

struct RateCase {
  const char* name;
  std::vector<float> frameSeconds;  // used in turn
};

// One run of the Game scene on a fixed seed, tapped on a fixed schedule of dated taps (a tap
// every 0.33 s from 0.5 s, which climbs past five stage groups and breaks lines and targets on
// this seed), until it ends.
RunOutcome PlayAt(const std::vector<float>& frameSeconds) {
  ContentHarness h(frameSeconds.front());
  h.backend.SetFrameCycle(frameSeconds);
  Random::Seed(8);
  RunOutcome out;
  const platform::Subscription watching = GameManager::stateChanged.Subscribe([&](GameState s) {
    if (s == GameState::GameOver && out.gameOverStep < 0) out.gameOverStep = h.engine.stepCount();
  });
  h.engine.LoadScene("Game");
  for (int i = 0; i < 400; ++i) {
    InputEvent tap;
    tap.kind = InputEvent::Kind::PointerDown;
    tap.position = {0.5f, 0.42f};
    tap.time = 0.5 + 0.33 * i;
    h.engine.QueueInput(tap);
  }
  while (out.gameOverStep < 0 && Time::unscaledTime() < 130) h.engine.Iterate();
  out.score = ScoreManager::Instance()->score();
  out.maxHeight = ScoreManager::Instance()->maxHeight();
  out.stage = GameManager::Instance()->stageManager->stage_num;
  return out;
}

// One physics step per frame: the reference every other rate must match.
const RunOutcome& Reference() {
  static const RunOutcome reference = PlayAt({0.02f});
  return reference;
}

class RefreshRate : public ::testing::TestWithParam<RateCase> {};

}  // namespace

TEST_P(RefreshRate, TheSameTapsGiveTheSameRun) {
  const RunOutcome& expected = Reference();
  ASSERT_GT(expected.gameOverStep, 0) << "the schedule must end in a game over";
  ASSERT_GT(expected.score, 0) << "and break lines on the way";
  ASSERT_GE(expected.stage, 3) << "through several stage groups";
  const RunOutcome got = PlayAt(GetParam().frameSeconds);
  EXPECT_EQ(got.score, expected.score);
  EXPECT_EQ(got.gameOverStep, expected.gameOverStep);
  EXPECT_NEAR(got.maxHeight, expected.maxHeight, 1e-4f);
  EXPECT_EQ(got.stage, expected.stage);
}

INSTANTIATE_TEST_SUITE_P(Rates, RefreshRate,
                         ::testing::Values(RateCase{"Hz30", {1.0f / 30}}, RateCase{"Hz60", {1.0f / 60}},
                                           RateCase{"Hz120", {1.0f / 120}}, RateCase{"Hz144", {1.0f / 144}},
                                           RateCase{"Uneven5And28ms", {0.005f, 0.028f}},
                                           // The longest frame the engine takes (a third of a
                                           // second: 17 steps), among ordinary ones.
                                           RateCase{"ThirdOfASecondFrames", {1.0f / 60, 1.0f / 3, 1.0f / 60}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Between two physics steps the drawn pose lies between the states around the last step; what
// frame code moved since, or what was not there for the whole step, is drawn where it stands.
TEST(StepPose, DrawsBetweenTheLastTwoStatesUnlessMovedSince) {
  struct Case {
    const char* name;
    Vec2 before, after;
    float beforeRotation, afterRotation;
    long begunAt, endedAt;
    Vec2 now;
    float nowRotation, alpha;
    Vec2 drawn;
    float drawnRotation;
  };
  const Case cases[] = {
      {"a quarter of the way", {0, 0}, {4, 8}, 0, 40, 3, 3, {4, 8}, 40, 0.25f, {1, 2}, 10},
      {"at the step itself", {0, 0}, {4, 8}, 0, 40, 3, 3, {4, 8}, 40, 1, {4, 8}, 40},
      {"the short way round", {0, 0}, {0, 0}, 350, 10, 3, 3, {0, 0}, 10, 0.5f, {0, 0}, 0},
      {"moved by frame code since", {0, 0}, {4, 8}, 0, 0, 3, 3, {9, 9}, 0, 0.5f, {9, 9}, 0},
      {"made during the step", {0, 0}, {4, 8}, 0, 0, 2, 3, {4, 8}, 0, 0.5f, {4, 8}, 0},
  };
  for (const Case& c : cases) {
    StepPose pose;
    pose.Begin(c.before, c.beforeRotation, c.begunAt);
    pose.End(c.after, c.afterRotation, c.endedAt);
    Vec2 at;
    float rotation = 0;
    pose.Drawn(c.now, c.nowRotation, c.alpha, at, rotation);
    EXPECT_NEAR(at.x, c.drawn.x, 1e-5f) << c.name;
    EXPECT_NEAR(at.y, c.drawn.y, 1e-5f) << c.name;
    EXPECT_NEAR(std::remainder(rotation - c.drawnRotation, 360.0f), 0, 1e-4f) << c.name;
  }
}
