/*
 * Exercises ParticleSystem inside a running engine. A shared fixture puts one camera and one
 * emitter in a scene; a test sets fields on the system, then makes particles appear by stepping
 * frames or by calling Emit, which needs no frame. Results come from the live particle list or
 * from the draw list built for the camera. Expected counts follow from the 0.1 s frame, so
 * changing its length changes many of them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Harness.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/render/Sprite.h"

using namespace platform;

namespace {

// Frames of 0.1 s; an emitter at the origin that emits nothing until a test says how, and whose
// particles stand still and live long unless told otherwise; a camera looking at the origin.
struct ParticleTest : ::testing::Test {
  ParticleTest() {
    GameObject& cam = h.scene().CreateObject("Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 0, -10});
    camera = &cam.AddComponent<Camera>();
    emitter = &h.scene().CreateObject("Emitter");
    ps = &emitter->AddComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->startSpeed = 0;
    ps->startLifetime = 100;
  }
  std::vector<DrawItem> Drawn() {
    DrawList list;
    h.engine.renderer().BuildWorld(*camera, list);
    return list.world;
  }
  void MoveBy(Vec3 d) { emitter->transform().setPosition(emitter->transform().position() + d); }

  // Holds the scene that the objects below live in; emitter and ps dangle once the emitter object
  // is removed.
  EngineHarness h{0.1f};
  Camera* camera = nullptr;
  GameObject* emitter = nullptr;
  ParticleSystem* ps = nullptr;
};

}  // namespace

TEST_F(ParticleTest, EmitsOverTimeAndOverDistanceTravelledAlongThePath) {
  ps->rateOverTime = 10;
  h.Frames(10);
  EXPECT_NEAR(static_cast<double>(ps->particleCount()), 10, 1);

  ps->Clear();
  ps->Play();
  ps->rateOverTime = 0;
  ps->rateOverDistance = 5;
  ps->simulationSpace = ParticleSystem::Space::World;
  h.Frames(3);
  EXPECT_EQ(ps->particleCount(), 0u) << "an emitter standing still leaves nothing";
  for (int i = 0; i < 5; ++i) {
    // Five moves of 0.4 cover 2 units, and 5 particles a unit make 10, or two a frame. Spaced 0.2
    // apart they run from about y = 0.2 up to 2.0, the emitter's last position.
    MoveBy({0, 0.4f, 0});
    h.Frames(1);
  }
  ASSERT_NEAR(static_cast<double>(ps->particleCount()), 10, 1);
  float lowest = 100, highest = -100;
  for (const auto& p : ps->particles()) {
    lowest = std::min(lowest, ps->WorldPositionOf(p).y);
    highest = std::max(highest, ps->WorldPositionOf(p).y);
  }
  EXPECT_LT(lowest, 0.5f) << "spread along the way, not bunched where the emitter ended";
  EXPECT_NEAR(highest, 2.0f, 0.01f);
}

TEST_F(ParticleTest, WorldParticlesStayWhereBornAndLocalOnesRideWithTheEmitter) {
  struct Case {
    ParticleSystem::Space space;
    float expectedX;
  };
  for (const Case c : {Case{ParticleSystem::Space::World, 0}, Case{ParticleSystem::Space::Local, 3}}) {
    emitter->transform().setPosition({0, 0, 0});
    ps->Clear();
    ps->simulationSpace = c.space;
    ps->Emit(1);
    // Moved only after the birth, with zero particle speed: x = 0 then means a kept world
    // position, x = 3 a followed emitter.
    MoveBy({3, 0, 0});
    h.Frames(1);
    ASSERT_EQ(ps->particleCount(), 1u);
    EXPECT_FLOAT_EQ(ps->WorldPositionOf(ps->particles()[0]).x, c.expectedX);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_FLOAT_EQ(Drawn()[0].center.x, c.expectedX);
  }
}

TEST_F(ParticleTest, StoppingEndsEmissionAndLiveParticlesFinishTheirLives) {
  ps->rateOverTime = 10;
  ps->startLifetime = 0.5f;
  ps->removeObjectWhenDone = true;
  Ref<GameObject> object(emitter);
  // A second of emission with lives of 0.5 s settles at about 5 live particles, one born and one
  // dying each frame.
  h.Frames(10);
  ps->Stop();
  const std::size_t left = ps->particleCount();
  EXPECT_GE(left, 4u);
  h.Frames(2);
  EXPECT_GT(ps->particleCount(), 0u);
  EXPECT_LT(ps->particleCount(), left) << "no new ones, old ones going";
  EXPECT_TRUE(ps->isAlive());
  EXPECT_FALSE(emitter->isRemoved()) << "not removed while particles are out";
  // The system goes with its object, so it is read only while the object still exists.
  for (int frame = 0; frame < 4 && object; ++frame) {
    EXPECT_GT(ps->particleCount(), 0u) << "kept only while particles are out";
    h.Frames(1);
  }
  EXPECT_FALSE(object) << "removed once the last particle is gone";
}

TEST_F(ParticleTest, SpeedSizeAndColourFollowTheirCurvesOverLife) {
  ps->startSpeed = 2;
  ps->arc = 0;
  ps->direction = 0;  // +x
  ps->startLifetime = 1;
  ps->startSize = 0.5f;
  ps->startColor = {1, 1, 1, 1};
  // The curves multiply the start values: at half-life a size of 0.5 times 0.5 gives 0.25. In the
  // colour keys below, green and alpha fall to 0 while red stays 1.
  ps->speedOverLifetime = FloatCurve::Linear(1, 0);
  ps->sizeOverLifetime = FloatCurve::Linear(1, 0);
  ps->colorOverLifetime = {{{0, {1, 1, 1, 1}}, {1, {1, 0, 0, 0}}}};
  ps->Emit(1);
  // Over five 0.1 s slices the distance sums to 0.8 if each uses its starting speed and 0.7 if
  // each uses its final one; the 0.06 allowed around 0.75 takes in both.
  h.Frames(5);  // half its life
  const std::vector<DrawItem> items = Drawn();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].size.x, 0.25f, 1e-4f);
  EXPECT_NEAR(items[0].color.g, 0.5f, 1e-4f);
  EXPECT_NEAR(items[0].color.a, 0.5f, 1e-4f);
  // Slowing from 2 to 0 over a second covers 0.75 by half-life.
  EXPECT_NEAR(items[0].center.x, 0.75f, 0.06f);
  EXPECT_FLOAT_EQ(items[0].center.y, 0);
  h.Frames(5);
  EXPECT_EQ(ps->particleCount(), 0u) << "gone at the end of its lifetime";
}

TEST_F(ParticleTest, TimeScaleZeroFreezesEmissionMovementAndAge) {
  ps->rateOverTime = 10;
  ps->startSpeed = 1;
  ps->startLifetime = 0.3f;
  h.Frames(1);
  // A copy, so later frames cannot alter it. Twenty frames would be 2 s, far beyond the 0.3 s
  // lifetime, so a clock still running would show in the ages.
  const auto before = ps->particles();
  Time::setTimeScale(0);
  h.Frames(20);
  ASSERT_EQ(ps->particles().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(ps->particles()[i].position, before[i].position);
    EXPECT_EQ(ps->particles()[i].age, before[i].age);
  }
}

TEST_F(ParticleTest, BurstsComeAtTheirTimesEachCycleAndAOneOffCycleEndsEmission) {
  ps->bursts = {{0.5f, 3}, {0, 5}};
  ps->duration = 1;
  ps->looping = false;
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 5u) << "time-0 bursts come out at Play";
  h.Frames(4);
  EXPECT_EQ(ps->particleCount(), 5u);
  h.Frames(1);
  EXPECT_EQ(ps->particleCount(), 8u);
  // That makes 1.1 s, past the 1 s cycle: had it looped, a new start would have added 5.
  h.Frames(6);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_EQ(ps->particleCount(), 8u);

  ps->Clear();
  ps->looping = true;
  ps->Play();
  // One frame more than 2 s clears the start at 2.0 without reaching the half at 2.5: 15 from
  // starts, 6 from halves.
  h.Frames(21);  // 2.1 s: three starts, two halves
  EXPECT_EQ(ps->particleCount(), 5u * 3 + 3u * 2);
  EXPECT_TRUE(ps->isEmitting());
}

TEST_F(ParticleTest, EmissionStopsAtTheParticleCap) {
  ps->maxParticles = 7;
  // Only 7 of the 20 fit, and the 30 that the rate then asks for over 0.3 s find no room, as none
  // has died.
  ps->Emit(20);
  ps->rateOverTime = 100;
  h.Frames(3);
  EXPECT_EQ(ps->particleCount(), 7u);
}

TEST_F(ParticleTest, ParticlesDrawBetweenSpritesBySortingOrderAndOnlyWhenVisible) {
  auto sprite = [&](const char* name, int order) {
    GameObject& o = h.scene().CreateObject(name);
    return &o.AddComponent<SpriteRenderer>(Shape::Rect(), Vec2{1, 1}, Color{1, 0, 0, 1}, order);
  };
  SpriteRenderer* below = sprite("Below", 0);
  SpriteRenderer* above = sprite("Above", 10);
  ps->sortingOrder = 5;
  ps->Emit(2);
  std::vector<DrawItem> items = Drawn();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].shape, &below->shape);
  EXPECT_EQ(items[1].shape, &ps->shape);
  EXPECT_EQ(items[2].shape, &ps->shape);
  EXPECT_EQ(items[3].shape, &above->shape);

  ps->simulationSpace = ParticleSystem::Space::World;
  ps->Clear();
  emitter->transform().setPosition({0, 40, 0});
  ps->Emit(1);
  EXPECT_EQ(Drawn().size(), 2u) << "out of view";
  emitter->transform().setPosition({0, 0, 0});
  ps->Clear();
  // Born in view again, so only the inactive emitter can account for the missing particle.
  ps->Emit(1);
  emitter->setActive(false);
  EXPECT_EQ(Drawn().size(), 2u) << "hidden";
}
