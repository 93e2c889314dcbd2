// The planning bot climbs courses made of chosen stages: each authored stage on its own, and
// random sequences of them, so that every stage and the transitions between stage groups are
// shown to have a way through. A death names the course's seed, the height and the stages there.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "app/AutoPlayer.h"
#include "platform/core/Random.h"
#include "stage/StageManager.h"

using namespace platform;

namespace {

std::vector<std::string> AuthoredStages() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PLIMBO_ASSETS_DIR) + "/Stages/Main")) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Climb {
  bool died = false;
  float height = 0;
  int group = 0;
};

// One step per frame, so that the bot decides before every step.
Climb ClimbCourse(const std::vector<std::string>& course, std::uint64_t seed) {
  ContentHarness h(0.02f);
  h.engine.services().course = course;
  Random::Seed(seed);
  Climb out;
  const platform::Subscription watching = GameManager::stateChanged.Subscribe([&](GameState s) {
    if (s == GameState::GameOver) out.died = true;
  });
  h.engine.LoadScene("Game");
  AutoPlayer bot;
  const float top = 20.0f * static_cast<float>(course.size());
  // Long enough for the slowest climb through the course; a stall fails as surely as a death.
  const long limit = 60L * static_cast<long>(course.size()) * 50;
  for (long f = 0; f < limit && !out.died && out.height < top; ++f) {
    bot.Step(h.engine);
    h.engine.Iterate();
    out.height = h.scene().FindWithTag("Player")->transform().position().y;
  }
  out.group = static_cast<int>(out.height / 20.0f) + 1;
  EXPECT_FALSE(h.log.Contains("error: ")) << "the course was built as asked";
  return out;
}

std::string Around(const std::vector<std::string>& course, int group) {
  std::string s;
  for (int g = std::max(1, group - 1); g <= std::min<int>(static_cast<int>(course.size()), group + 1); ++g) {
    s += (s.empty() ? "" : " -> ") + std::to_string(g) + ":" + course[static_cast<std::size_t>(g - 1)];
  }
  return s;
}

class AuthoredStage : public ::testing::TestWithParam<std::string> {};
class RandomCourse : public ::testing::TestWithParam<int> {};

}  // namespace

// The stage twice: the run starts inside it and then meets it from below.
TEST_P(AuthoredStage, TheBotClimbsThroughIt) {
  const std::vector<std::string> course{GetParam(), GetParam()};
  const Climb c = ClimbCourse(course, 1);
  EXPECT_FALSE(c.died) << GetParam() << ": died at height " << c.height << " (seed 1)";
  EXPECT_GE(c.height, 40) << GetParam() << ": stalled at height " << c.height << " (seed 1)";
}

INSTANTIATE_TEST_SUITE_P(Stages, AuthoredStage, ::testing::ValuesIn(AuthoredStages()),
                         [](const auto& info) { return info.param; });

TEST_P(RandomCourse, TheBotClimbsThirtyGroupsWithoutADeath) {
  const std::uint64_t seed = static_cast<std::uint64_t>(GetParam());
  const std::vector<std::string> stages = AuthoredStages();
  ASSERT_FALSE(stages.empty());
  std::mt19937_64 pick(seed);
  std::vector<std::string> course;
  for (int g = 0; g < 30; ++g) course.push_back(stages[pick() % stages.size()]);
  const Climb c = ClimbCourse(course, seed);
  EXPECT_FALSE(c.died) << "seed " << seed << ": died at height " << c.height << " in " << Around(course, c.group);
  EXPECT_GE(c.height, 600) << "seed " << seed << ": stalled at height " << c.height << " in " << Around(course, c.group);
}

#ifdef PLIMBO_UNDER_SANITIZER
// Whether the stages have a way through does not depend on the instrumentation, and the
// uninstrumented build climbs all twenty courses; here a few are enough to run the bot, the
// course builder and every stage kind under the sanitizers.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomCourse, ::testing::Range(1, 4));
#else
INSTANTIATE_TEST_SUITE_P(Seeds, RandomCourse, ::testing::Range(1, 21));
#endif
