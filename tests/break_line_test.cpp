#include <gtest/gtest.h>

#include "GameHarness.h"
#include "platform/render/Sprite.h"
#include "presentation/RunFeedback.h"
#include "score/BreakLine.h"
#include "score/BreakTarget.h"
#include "score/ScoreManager.h"

using namespace platform;

TEST(BreakTarget, TheBonusIsTheSmallestTriangleReachingTheComboCappedAt99) {
  const std::pair<int, int> cases[] = {{-3, 0}, {0, 0},  {1, 1},  {2, 2},    {3, 2},    {4, 3},  {6, 3},
                                       {7, 4},  {10, 4}, {11, 5}, {21, 6},   {4851, 98}, {4852, 99}, {100000, 99}};
  for (auto [combo, bonus] : cases) EXPECT_EQ(BreakTarget::AddScoreCalc(combo), bonus) << combo;
}

namespace {

// The Game scene, played, with the player parked below the first line and the target held still
// where a test wants it.
struct LineHarness : GameHarness {
  LineHarness() {
    Tap();
    body().setSimulated(false);
    ParkBelow(10);
  }
  // The line or target standing at height y (the next one up by default).
  GameObject* Find(const char* name, float y = 10) {
    for (GameObject* o : scene().roots()) {
      if (o->name() == name && !o->isRemoved() && o->transform().position().y == y) return o;
    }
    return nullptr;
  }
  void HoldTargetAt(float x, float y = 10) {
    GameObject* t = Find("BreakTarget", y);
    ASSERT_NE(t, nullptr);
    t->GetComponent<BreakTarget>()->speed = 0;
    t->transform().setPosition({x, t->transform().position().y, 0});
  }
  // Just under the line at height y, for a step: reaching the one below brings it.
  void ParkBelow(float y) {
    playerObject().transform().setPosition({0, y - 0.5f, 0});
    Steps(1);
  }
  // Just over the line at height y, for the step that breaks it.
  void PassLine(float y = 10) {
    playerObject().transform().setPosition({0, y + 0.5f, 0});
    Steps(1);
  }
  float score() { return ScoreManager::Instance()->score(); }
};

}  // namespace

TEST(BreakLines, TheFirstLineComesOneSpacingUpAndEachNextWhenTheOneBelowIsReached) {
  LineHarness h;
  GameObject* line = h.Find("BreakLine");
  ASSERT_NE(line, nullptr);
  EXPECT_FLOAT_EQ(line->transform().position().y, 10);
  ASSERT_NE(h.Find("BreakTarget"), nullptr);
  EXPECT_EQ(line->GetComponent<BreakLine>()->breakTarget.Get(), h.Find("BreakTarget")->GetComponent<BreakTarget>());
  EXPECT_EQ(h.Find("BreakLine", 20), nullptr);
  h.HoldTargetAt(2);
  h.PassLine();
  EXPECT_EQ(h.Find("BreakLine"), nullptr) << "passed and removed";
  EXPECT_NE(h.Find("BreakLine", 20), nullptr) << "reaching height 10 brought the next one";
  EXPECT_NE(h.Find("BreakTarget", 20), nullptr);
}

TEST(BreakLines, ThroughTheTargetScoresLinePlusBonusAndBesideItOnlyTheLine) {
  {
    BreakTarget::combo = 5;  // left over from an earlier run: the first target of a run clears it
    LineHarness h;
    h.HoldTargetAt(0);
    h.PassLine();
    EXPECT_EQ(h.score(), 2) << "1 for the line, bonus 1";
    EXPECT_EQ(BreakTarget::combo, 1);
    EXPECT_TRUE(RunFeedback::playerBurningEffect) << "the first broken target lights the trail";
  }
  {
    LineHarness h;
    h.HoldTargetAt(1.5f);
    h.PassLine();
    EXPECT_EQ(h.score(), 1);
    EXPECT_EQ(BreakTarget::combo, 0);
  }
}

TEST(BreakLines, ALineAtThePlayersHeightOrOutsidePlayWaitsForPlay) {
  LineHarness h;
  h.HoldTargetAt(2);
  h.playerObject().transform().setPosition({0, 10, 0});
  h.Steps(1);
  EXPECT_NE(h.Find("BreakLine"), nullptr) << "level with the player is not past it";
  h.gm().Pause();
  h.playerObject().transform().setPosition({0, 10.5f, 0});
  h.Frames(3);
  EXPECT_NE(h.Find("BreakLine"), nullptr) << "paused";
  EXPECT_EQ(h.score(), 0);
  h.Tap();  // resumes; the frame was timed while frozen, so the first step comes after it
  h.Steps(1);
  EXPECT_EQ(h.Find("BreakLine"), nullptr);
  EXPECT_EQ(h.score(), 1);
}

TEST(BreakLines, TheBreakAreaIsStrictAtItsEdges) {
  LineHarness h;
  GameObject* t = h.Find("BreakTarget");
  ASSERT_NE(t, nullptr);
  auto* target = t->GetComponent<BreakTarget>();
  const float half = t->GetComponent<SpriteRenderer>()->drawnSize().x / 2;
  t->transform().setPosition({1, 10, 0});
  EXPECT_FALSE(target->IsBreakErea({1 + half, 0, 0}));
  EXPECT_FALSE(target->IsBreakErea({1 - half, 0, 0}));
  EXPECT_TRUE(target->IsBreakErea({1 + half * 0.99f, 0, 0}));
}

TEST(BreakLines, AComboChainGrowsAndAMissedTargetEndsItAndTheTrail) {
  LineHarness h;
  const int expected[] = {2, 3, 3};  // line + bonuses 1, 2, 2
  float before = 0;
  for (int i = 0; i < 3; ++i) {
    const float y = 10.0f * static_cast<float>(i + 1);
    h.ParkBelow(y);
    h.HoldTargetAt(0, y);
    h.PassLine(y);
    EXPECT_EQ(h.score() - before, expected[i]) << "target " << i + 1;
    before = h.score();
  }
  EXPECT_EQ(BreakTarget::combo, 3);
  Ref<GameObject> trail = RunFeedback::playerBurningEffect;
  ASSERT_TRUE(trail);
  h.ParkBelow(40);
  h.HoldTargetAt(2, 40);
  h.PassLine(40);
  EXPECT_EQ(BreakTarget::combo, 0);
  EXPECT_FALSE(RunFeedback::playerBurningEffect);
  EXPECT_TRUE(trail) << "the trail lingers while its sparks fade";
  h.Frames(125);
  EXPECT_FALSE(trail) << "and is gone 2 seconds later";
}

TEST(BreakLines, TargetsTurnAtTheEdgesOfTheView) {
  LineHarness h;
  GameObject* t = h.Find("BreakTarget");
  ASSERT_NE(t, nullptr);
  auto* target = t->GetComponent<BreakTarget>();
  t->transform().setPosition({2.5f, 10, 0});  // viewport x ≈ 0.94
  h.Frames(1);
  EXPECT_EQ(target->direction, -1);
  t->transform().setPosition({-2.5f, 10, 0});
  h.Frames(1);
  EXPECT_EQ(target->direction, 1);
}
