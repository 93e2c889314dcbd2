// Ghosts: runs traced as they are played and as the verifier plays their proofs, the trace's text,
// and other runs drawn beside the player's without changing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "PlayedRun.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Sprite.h"
#include "presentation/GhostRunners.h"
#include "proof/RunProof.h"
#include "session/ProofRecorder.h"
#include "sim/RunTrace.h"
#include "verify/Verifier.h"

namespace {

using Toggle = platform::Settings::Toggle;

// The first entry at which two traces differ in any bit, or -1.
long FirstDifference(const RunTrace& a, const RunTrace& b) {
  for (std::size_t i = 0; i < std::min(a.heights.size(), b.heights.size()); ++i) {
    if (std::bit_cast<std::uint32_t>(a.heights[i]) != std::bit_cast<std::uint32_t>(b.heights[i])) return static_cast<long>(i);
  }
  return a.heights.size() == b.heights.size() ? -1 : static_cast<long>(std::min(a.heights.size(), b.heights.size()));
}

// The revived run of the proof tests, with its trace as the tracer held it at its last game over.
struct TracedRun {
  RunProof proof;
  RunTrace live;
};
const TracedRun& Traced() {
  static const TracedRun run = [] {
    TracedRun out;
    const platform::Subscription kept = ProofRecorder::gameOver.Subscribe([&out](const RunProof&) {
      out.live = RunTracer::InScene(platform::Engine::Current().scene())->trace();
    });
    out.proof = PlayedRun(true);
    return out;
  }();
  return run;
}

// The world as the engine draws it this frame, then the ghosts.
platform::DrawList DrawnFrame(platform::Engine& engine, GhostRunners& ghosts) {
  platform::DrawList list;
  engine.renderer().BuildWorld(*platform::Camera::Main(), list, engine.interpolation());
  ghosts.Draw(list);
  return list;
}

// Ghost `index`'s ball (its trail's dots are smaller); null when it is not drawn.
const platform::DrawItem* GhostBall(const platform::DrawList& list, std::size_t index, platform::Vec2 size) {
  const platform::Color c = GhostRunners::ColorOf(index);
  for (const platform::DrawItem& item : list.world) {
    if (item.color.r == c.r && item.color.g == c.g && item.color.b == c.b && item.size.x == size.x) return &item;
  }
  return nullptr;
}

int GhostItems(const platform::DrawList& list, std::size_t index) {
  const platform::Color c = GhostRunners::ColorOf(index);
  int n = 0;
  for (const platform::DrawItem& item : list.world) n += item.color.r == c.r && item.color.g == c.g && item.color.b == c.b;
  return n;
}

}  // namespace

TEST(GhostTrace, TheVerifierTracesARunAsItsPlayTracedIt) {
  const TracedRun& run = Traced();
  // Through a pause and a revive, which puts the ball back below where it died.
  ASSERT_TRUE(std::any_of(run.proof.actions.begin(), run.proof.actions.end(),
                          [](const RunProof::Step& s) { return s.action == RunProof::Action::Revive; }));
  // The game over's own step is traced: the tracer reads before the driver decides.
  ASSERT_EQ(run.live.heights.size(), static_cast<std::size_t>(run.proof.gameOverStep) + 1);
  const Verdict v = VerifyRun(run.proof, PLIMBO_ASSETS_DIR);
  ASSERT_TRUE(v.ok) << v.reason;
  EXPECT_EQ(FirstDifference(v.trace, run.live), -1);
  EXPECT_EQ(FirstDifference(RunTrace::Parse(v.trace.Write()), run.live), -1);
}

TEST(GhostTraceText, ReadsBackEveryFloatBitForBit) {
  RunTrace t{{0.0f, -0.0f, 0.1f, 1.0f / 3, 46.318214f, -2.5e-7f, 123456.79f, FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN}};
  EXPECT_EQ(FirstDifference(RunTrace::Parse(t.Write()), t), -1) << t.Write();
  EXPECT_EQ(RunTrace::Parse(" [ 1 ,\n2.5e1 ]\n").heights, (std::vector<float>{1, 25}));
  EXPECT_TRUE(RunTrace::Parse("[]").heights.empty());
  // A proof's longest run, 90,000 steps, and its game over's step.
  EXPECT_EQ(RunTrace::Parse(RunTrace{std::vector<float>(90001, 1.5f)}.Write()).heights.size(), 90001u);
}

TEST(GhostTraceText, RefusesWhatIsNoTraceWithItsReason) {
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "not a JSON array"},
      {"{\"heights\":[1]}", "not a JSON array"},
      {"[1,2", "ends before its closing ']'"},
      {"[1,,2]", "entry 1 that is not a number"},
      {"[1,\"2\"]", "entry 1 that is not a number"},
      {"[[1]]", "entry 0 that is not a number"},
      {"[nan]", "entry 0 that is not a number"},
      {"[-inf]", "entry 0 that is not a number"},
      {"[1.]", "entry 0 that is not a number"},
      {"[+1]", "entry 0 that is not a number"},
      {"[01]", "no ',' after entry 0"},
      {"[1 2]", "no ',' after entry 0"},
      {"[3.5e38]", "entry 0 that is not a finite number"},
      {"[1,-1e39]", "entry 1 that is not a finite number"},
      {"[1]x", "more after its closing ']'"},
      {"[1][2]", "more after its closing ']'"},
      {RunTrace{std::vector<float>(90002, 0.0f)}.Write(), "more than 90001 entries"},
      {std::string(2 * 1024 * 1024 + 1, ' '), "more than 2097152 bytes"},
  };
  for (const auto& c : cases) {
    try {
      RunTrace::Parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 80);
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.reason), std::string::npos) << what << " (wanted " << c.reason << ")";
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST(GhostRunners, ARunWithGhostsPlaysAsOneWithout) {
  const TracedRun& plain = Traced();
  RunTrace higher = plain.live, shorter = plain.live;
  for (float& y : higher.heights) y += 1.5f;
  shorter.heights.resize(shorter.heights.size() / 3);
  platform::Ref<GhostRunners> ghosts;
  int drawnFrames = 0;
  std::size_t shown = 0;
  const RunProof with = PlayedRun(true, [&](GameHarness& h, int frame) {
    if (frame == 0) {
      ghosts = platform::Ref<GhostRunners>(&h.scene().CreateObject("GhostRunners").AddComponent<GhostRunners>());
      ghosts->Add({"ひとり", plain.live});
      ghosts->Add({"two", shorter});
    }
    // Late, in the middle of play; the fourth is one too many.
    if (frame == 400) {
      ghosts->Add({"three", higher});
      ghosts->Add({"four", plain.live});
    }
    if (GhostRunners* g = ghosts.Get()) {
      drawnFrames += GhostItems(DrawnFrame(h.engine, *g), 0) > 0;
      shown = g->count();
    }
  });
  EXPECT_EQ(with.Write(), plain.proof.Write());
  EXPECT_GT(drawnFrames, 400);
  EXPECT_EQ(shown, 3u);
}

TEST(GhostRunners, AGhostIsDrawnAtItsRunsHeightOnTheStepAndFadesWhenItsRunEnds) {
  // A few flaps at an uneven frame rate, so that frames fall anywhere between two steps: once to
  // trace the run, then again, the same taps after a longer wait on the title, with its own ghost
  // joining a little way in. Runs are matched from their first tap.
  const std::vector<float> cycle{0.007f, 0.031f, 0.016f};
  const auto play = [&cycle](int titleFrames, const std::function<void(GameHarness&)>& eachFrame) {
    platform::Random::Seed(99);
    GameHarness h(cycle.front());
    h.backend.SetFrameCycle(cycle);
    for (int i = 0; i < titleFrames; ++i) {
      h.Frames(1);
      eachFrame(h);
    }
    for (int i = 0; i < 5; ++i) {
      h.Press();
      for (const long until = h.engine.stepCount() + 17; h.engine.stepCount() < until;) {
        h.Frames(1);
        eachFrame(h);
      }
    }
    while (h.state() != GameState::GameOver) {
      h.Frames(1);
      eachFrame(h);
    }
    return RunTracer::InScene(h.scene())->trace();
  };
  const RunTrace own = play(0, [](GameHarness&) {});
  ASSERT_GT(own.heights.size(), 90u);

  GhostRunners* ghosts = nullptr;
  int frames = 0, covered = 0;
  // Ten turns of the frame cycle, 27 steps: the taps fall on the same steps of their flight.
  const RunTrace again = play(30, [&](GameHarness& h) {
    if (++frames == 20) {
      ghosts = &h.scene().CreateObject("GhostRunners").AddComponent<GhostRunners>();
      ghosts->Add({"me", own});
    }
    if (!ghosts || h.state() == GameState::GameOver) return;
    const platform::SpriteRenderer& ball = *h.playerObject().GetComponent<platform::SpriteRenderer>();
    const platform::DrawList list = DrawnFrame(h.engine, *ghosts);
    const platform::DrawItem* ghost = GhostBall(list, 0, ball.drawnSize());
    const auto player = std::find_if(list.world.begin(), list.world.end(), [&](const auto& i) { return i.shape == &ball.shape; });
    ASSERT_TRUE(ghost && player != list.world.end());
    EXPECT_EQ(ghost->center.y, player->center.y) << "frame " << frames;
    EXPECT_EQ(ghost->center.x, player->center.x);
    // Under the player's parts.
    EXPECT_LT(ghost - list.world.data(), player - list.world.begin());
    covered += 1;
  });
  const long waited = GhostRunners::FlightStart(again.heights) - GhostRunners::FlightStart(own.heights);
  EXPECT_GT(waited, 10) << "the second run's first tap came later";
  RunTrace flown = again;
  flown.heights.erase(flown.heights.begin(), flown.heights.begin() + waited);
  EXPECT_EQ(FirstDifference(flown, own), -1);
  EXPECT_GT(covered, 130);

  // Past the end of its run the ghost stays where the run ended and fades out in half a second.
  RunTrace ended{{4.0f, 4.5f, 5.0f}};
  const auto at = [&ended](long steps, float alpha) { return GhostRunners::PoseAt(ended, steps, alpha); };
  EXPECT_EQ(at(2, 0.5f).y, 4.75f);
  EXPECT_EQ(at(2, 0.5f).opacity, 1.0f);
  EXPECT_EQ(at(3, 0.0f).y, 5.0f);
  EXPECT_EQ(at(3, 0.0f).opacity, 1.0f);
  EXPECT_EQ(at(3 + 10, 0.5f).y, 5.0f);
  EXPECT_GT(at(3 + 10, 0.5f).opacity, 0.4f);  // 0.21 s of 0.5 s
  EXPECT_LT(at(3 + 10, 0.5f).opacity, 0.6f);
  EXPECT_EQ(at(3 + 25, 0.0f).opacity, 0.0f);  // 0.5 s: 25 steps
  EXPECT_EQ(GhostRunners::PoseAt(RunTrace{}, 3, 0).opacity, 0.0f);
}

TEST(GhostRunners, SettingsLeaveOutTheTrailOrEveryGhost) {
  platform::Random::Seed(5);
  GameHarness h;
  auto& ghosts = h.scene().CreateObject("GhostRunners").AddComponent<GhostRunners>();
  RunTrace climbing;
  for (int i = 0; i < 400; ++i) climbing.heights.push_back(0.05f * static_cast<float>(i));
  ghosts.Add({"one", climbing});
  h.Tap();
  h.Steps(60);
  platform::Settings& settings = h.engine.services().settings;
  const struct {
    bool ghostsOn, reducedMotion;
    int items;  // the ball, and its trail's four dots
  } cases[] = {{true, false, 5}, {true, true, 1}, {false, false, 0}, {false, true, 0}};
  for (const auto& c : cases) {
    settings.Override(Toggle::Ghosts, c.ghostsOn);
    settings.Override(Toggle::ReducedMotion, c.reducedMotion);
    const platform::DrawList list = DrawnFrame(h.engine, ghosts);
    EXPECT_EQ(GhostItems(list, 0), c.items) << c.ghostsOn << c.reducedMotion;
    // Its name, under every canvas.
    const bool named = !list.screen.empty() && !list.screen.front().texts.empty() && list.screen.front().texts[0].text == "one";
    EXPECT_EQ(named, c.ghostsOn);
  }
}
