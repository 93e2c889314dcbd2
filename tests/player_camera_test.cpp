/*
 * Checks how the player flies, dies and revives and how the camera follows and shakes, with the
 * game assembled in a harness. A test sets up a moment by writing transforms and velocities or
 * calling handlers directly, then usually advances frames or physics steps and compares positions,
 * velocities or flags. Shake tests keep the player below the camera, so that following cannot mix
 * with the shake.
 */
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "platform/core/Random.h"
#include "platform/render/Sprite.h"

using platform::Vec3;

TEST(PlayerFlight, ATapSetsTheVelocityStraightUpWhateverItWas) {
  GameHarness h;
  h.Tap();
  h.Frames(60);
  ASSERT_LT(h.body().velocity().y, -3);
  // The sideways 2 shows that a tap replaces the whole velocity; with the fall checked above,
  // neither component already has the value the tap leaves.
  h.body().setVelocity({2, h.body().velocity().y});
  h.Press();
  h.engine.Iterate();  // the tap is handled before the frame's physics steps
  EXPECT_NEAR(h.body().velocity().x, 0, 1e-6);
  // The tap sets 5 and one 0.02 s step of gravity takes off 0.196, leaving about 4.80. The
  // tolerance is a tenth of that change, so no step, or two, would fail.
  EXPECT_NEAR(h.body().velocity().y, 5 - 9.81f * 0.02f, 0.02f);
}

TEST(PlayerFlight, AfterGameOverTapsNoLongerFlap) {
  GameHarness h;
  h.Tap();
  h.player().OnGameOver();
  EXPECT_FALSE(h.player().canMove);
  h.Frames(30);
  const float vy = h.body().velocity().y;
  h.Tap();
  EXPECT_LT(h.body().velocity().y, vy + 0.01f) << "no flap: still falling";
}

TEST(PlayerFlight, TheScreenOutEdgeCountsTouchingAsOut) {
  // A sprite half-height of 0.25 keeps the sums exact.
  struct Case {
    float cameraY;
    bool out;
  };
  // The player's top is at 0.25, so touching at a camera height of 5.25 puts the view's lower edge
  // 5 below its centre; 5.2499 leaves a sliver on screen.
  for (const Case c : {Case{5.25f, true}, Case{5.2499f, false}, Case{9.0f, true}}) {
    GameHarness h;
    h.playerObject().GetComponent<platform::SpriteRenderer>()->size = {0.5f, 0.5f};
    h.playerObject().transform().setPosition({0, 0, 0});
    const Vec3 cam = h.cameraObject().transform().position();
    h.cameraObject().transform().setPosition({cam.x, c.cameraY, cam.z});
    h.Frames(1);
    EXPECT_EQ(h.player().isOutOfScreen(), c.out) << "camera at " << c.cameraY;
  }
}

TEST(PlayerFlight, OnlyGimmicksCountAsHits) {
  GameHarness h;
  // Gimmick comes last because one player serves all three: a flag left set by a hit would spoil a
  // later false case.
  for (const char* tag : {"Untagged", "Player", "Gimmick"}) {
    platform::GameObject& o = h.scene().CreateObject("Other");
    o.setTag(tag);
    h.player().OnContactBegin(o);
    EXPECT_EQ(h.player().isAttackedObject(), std::string(tag) == "Gimmick") << tag;
  }
}

TEST(PlayerFlight, RevivePutsThePlayerThreeBelowDeathButNeverUnderPointThree) {
  struct Case {
    float deathY, revivedY;
  };
  // 10 - 3 = 7 is kept; 2 - 3 = -1 is raised to 0.3; 3.3 lands on the limit itself; a death below
  // zero is raised as well.
  for (const Case c : {Case{10, 7}, Case{2, 0.3f}, Case{3.3f, 0.3f}, Case{-4, 0.3f}}) {
    GameHarness h;
    h.Tap();
    h.playerObject().transform().setPosition({1.5f, c.deathY, 0.25f});
    h.playerObject().transform().setRotation(30);
    h.player().OnGameOver();
    h.player().OnRevive();
    const Vec3 p = h.playerObject().transform().position();
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, c.revivedY) << "death at " << c.deathY;
    EXPECT_FLOAT_EQ(p.z, 0.25f);
    EXPECT_FLOAT_EQ(h.playerObject().transform().rotation(), 0);
    EXPECT_FLOAT_EQ(h.body().velocity().y, 0);
    EXPECT_FALSE(h.player().isOutOfScreen());
    EXPECT_TRUE(h.player().canMove);
  }
}

TEST(Camera, ChasesUpwardOnly) {
  GameHarness h;
  auto& cam = h.cameraObject().transform();
  const Vec3 start = cam.position();
  h.playerObject().transform().setPosition({0.5f, start.y + 3, 0});
  h.Steps(1);
  EXPECT_FLOAT_EQ(cam.position().y, start.y + 3);
  EXPECT_FLOAT_EQ(cam.position().x, start.x) << "instant mode leaves x and z alone";
  EXPECT_FLOAT_EQ(cam.position().z, start.z);
  h.playerObject().transform().setPosition({0, start.y, 0});
  h.Steps(1);
  EXPECT_FLOAT_EQ(cam.position().y, start.y + 3) << "never down";
}

TEST(Camera, SmoothModeMovesAtMostMaxSpeedTimesFrameTimeTowardsTheCentreLine) {
  GameHarness h(0.02f);
  auto& cc = h.cameraController();
  cc.isSmooze = true;
  auto& cam = h.cameraObject().transform();
  cam.setPosition({0.3f, 2, -10});
  h.playerObject().transform().setPosition({0, 12, 0});
  h.Frames(1);
  const Vec3 moved = cam.position();
  // 0.06 is 3 a second over a 0.02 s frame, and the target is about 10 away, so the cap decides
  // the move.
  EXPECT_NEAR(cc.chaseSpeed, 0.06f, 1e-6);
  EXPECT_NEAR((moved - Vec3{0.3f, 2, -10}).Length(), 0.06f, 1e-5);
  // Along the straight line to (0, 12, -10).
  const Vec3 dir = Vec3{0, 12, -10} - Vec3{0.3f, 2, -10};
  EXPECT_NEAR((moved.x - 0.3f) / dir.x, (moved.y - 2) / dir.y, 1e-4);
  // Only 0.01 away, less than the 0.06 cap, with x put back to 0 so no sideways distance adds to
  // it: the camera must land exactly, not overshoot.
  const float nearY = cam.position().y + 0.01f;
  h.playerObject().transform().setPosition({0, nearY, 0});
  cam.setPosition({0, cam.position().y, -10});
  h.Frames(1);
  EXPECT_FLOAT_EQ(cam.position().y, nearY) << "lands on a nearer target";
}

TEST(Camera, ResetPlacesItAboveThePlayerEvenDownward) {
  GameHarness h;
  auto& cam = h.cameraObject().transform();
  cam.setPosition({0, 40, -10});
  h.playerObject().transform().setPosition({0, 7, 0});
  // The camera ends 1.7 above the player, a drop from 40 that the chase would never make.
  h.cameraController().ResetCamera();
  EXPECT_FLOAT_EQ(cam.position().y, 8.7f);
}

// Only the drawn view shakes, from the looks' own generator: the view the game measures, and the
// shared generator that picks the course, are as they would be without it.
TEST(Camera, AShakeMovesOnlyTheDrawnViewForAboutEighteenStepsAndDrawsNothingShared) {
  GameHarness h;
  platform::Random::Seed(5);
  auto& cam = h.cameraObject().transform();
  const platform::Camera& view = *h.cameraObject().GetComponent<platform::Camera>();
  cam.setPosition({0.2f, 2, -10});
  h.playerObject().transform().setPosition({0, -3, 0});  // below the camera: no chase
  h.cameraController().Shake();
  // last is read after Shake returns, so the loop sees only later changes; the count starts at 1
  // to stand for the call itself.
  int steps = 1;
  platform::Vec2 last = view.drawOffset;
  for (int i = 0; i < 40; ++i) {
    h.Frames(1);
    if (!(view.drawOffset == last)) ++steps;
    last = view.drawOffset;
    EXPECT_EQ(cam.position().x, 0.2f);
    EXPECT_EQ(cam.position().y, 2);
  }
  EXPECT_NEAR(view.drawOffset.x, 0, 1e-6f);
  EXPECT_NEAR(view.drawOffset.y, 0, 1e-6f);
  EXPECT_GE(steps, 17);
  EXPECT_LE(steps, 20);
  const float next = platform::Random::Value();
  platform::Random::Seed(5);
  EXPECT_EQ(platform::Random::Value(), next) << "the shared generator did not move";
}

TEST(Camera, OverlappingShakesEachTakeBackTheirOwnOffset) {
  GameHarness h;
  const platform::Camera& view = *h.cameraObject().GetComponent<platform::Camera>();
  h.playerObject().transform().setPosition({0, -3, 0});
  h.cameraController().Shake();
  h.Frames(5);
  h.cameraController().Shake();
  // Eight frames in, both shakes are still running, as one lasts about 18. The 60 below outlast
  // both; a shake that restored a remembered offset instead of subtracting its own could leave a
  // residue.
  h.Frames(3);
  EXPECT_GT(std::abs(view.drawOffset.x) + std::abs(view.drawOffset.y), 0);
  h.Frames(60);
  EXPECT_NEAR(view.drawOffset.x, 0, 1e-6f);
  EXPECT_NEAR(view.drawOffset.y, 0, 1e-6f);
}

TEST(Camera, AShakeStartedInTheFrameThatResumesFromAPauseStillEnds) {
  GameHarness h;
  h.Tap();
  h.gm().Pause();
  h.Frames(3);
  h.playerObject().transform().setPosition({0, -30, 0});  // below the camera: no chase
  h.Tap();  // timed while frozen, so this frame's time is 0
  ASSERT_EQ(h.state(), GameState::Play);
  ASSERT_EQ(platform::Time::deltaTime(), 0);
  const platform::Camera& view = *h.cameraObject().GetComponent<platform::Camera>();
  // Started at a delta time of 0, the shake must still run out within these 40 frames.
  h.cameraController().Shake();
  h.Frames(40);
  EXPECT_NEAR(view.drawOffset.x, 0, 1e-6f) << "the shake ended and took its offset back";
  EXPECT_NEAR(view.drawOffset.y, 0, 1e-6f);
}
