#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "platform/core/Random.h"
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
// every 0.33 s from 0.5 s, which climbs past four stage groups and breaks lines and targets on
// this seed), until it ends.
RunOutcome PlayAt(const std::vector<float>& frameSeconds) {
  ContentHarness h(frameSeconds.front());
  h.backend.SetFrameCycle(frameSeconds);
  Random::Seed(1);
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
                                           RateCase{"Uneven5And28ms", {0.005f, 0.028f}}),
                         [](const auto& info) { return std::string(info.param.name); });
