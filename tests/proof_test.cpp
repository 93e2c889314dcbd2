// Run proofs: their text, and the verifier that plays them again on the simulation.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "PlayedRun.h"
#include "platform/core/Random.h"
#include "session/ProofRecorder.h"
#include "proof/RunProof.h"
#include "verify/Verifier.h"

namespace {

using Action = RunProof::Action;

// The run is played once, on the first call, and then shared by every test in the process, so a
// test that wants to alter it must take a copy.
const RunProof& Honest() {
  static const RunProof proof = PlayedRun(true);
  return proof;
}

Verdict Verify(const RunProof& p) { return VerifyRun(p, PLIMBO_ASSETS_DIR); }

}  // namespace

TEST(RunProofText, ReadsBackWhatItWrites) {
  const RunProof& p = Honest();
  // Two empty lists would compare equal too, so without this the round trip could pass having
  // shown nothing about the actions.
  ASSERT_FALSE(p.actions.empty());
  const RunProof back = RunProof::Parse(p.Write());
  EXPECT_EQ(back.actions, p.actions);
  EXPECT_EQ(back.seed, p.seed);
  EXPECT_EQ(back.simulation, p.simulation);
  EXPECT_EQ(back.gameOverStep, p.gameOverStep);
  EXPECT_EQ(back.score, p.score);
  EXPECT_EQ(back.maxHeight, p.maxHeight);
  // The run holds every kind of action.
  for (Action a : {Action::Tap, Action::Pause, Action::Resume, Action::Revive}) {
    EXPECT_NE(std::find_if(p.actions.begin(), p.actions.end(), [a](const RunProof::Step& s) { return s.action == a; }), p.actions.end());
  }
}

TEST(RunProofText, RefusesWhatIsNoProofWithItsReason) {
  const std::string good = Honest().Write();
  // Swaps one field of a good proof, so each case below can fail for that field alone. The value
  // is itself JSON text: "2" puts in a number, while a string needs its own quotes inside, as in
  // "\"3x\"".
  const auto with = [&good](const std::string& field, const std::string& value) {
    nlohmann::json j = nlohmann::json::parse(good);
    j[field] = nlohmann::json::parse(value);
    return j.dump();
  };
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {with("format", "2"), "format 2"},
      {with("actions", "\"3x\""), "no action is called 'x'"},
      {with("actions", "\"3,,4\""), "not a whole number"},
      {with("actions", "\"3,\""), "ends with ','"},
      {with("actions", "\"-3\""), "not a whole number"},
      // 90,000 steps are half an hour of play, the longest run checked.
      {with("actions", "\"90001\""), "beyond the longest run"},
      {with("gameOverStep", "90001"), "\"gameOverStep\" is not a whole number from 0 to 90000"},
      {with("seed", "\"12x\""), "\"seed\" is not a whole number"},
      {with("course", "[[\"a\"]]"), "nested deeper"},
      {with("course", "[\"\"]"), "not a stage's name"},
      {with("score", "-1"), "\"score\" is out of range"},
      {with("simulation", "\"" + std::string(129, 'v') + "\""), "longer than 128 bytes"},
      {std::string(RunProof::kMaxBytes + 1, ' '), "more than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    // ADD_FAILURE records the miss without throwing, so the cases after it still run. An exception
    // that is not a runtime_error passes this catch by and fails the whole test.
    try {
      RunProof::Parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 80);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what() << " (wanted " << c.reason << ")";
    }
  }
}

TEST(Verifier, AnHonestRunVerifiesToWhatItClaimed) {
  for (const RunProof& p : {PlayedRun(false), Honest()}) {
    const Verdict v = Verify(p);
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_EQ(v.score, p.score);
    EXPECT_EQ(v.maxHeight, p.maxHeight);
    EXPECT_EQ(v.gameOverStep, p.gameOverStep);
  }
}

TEST(Verifier, ATamperedProofIsNoRunAndSaysWhy) {
  using Change = std::function<void(RunProof&)>;
  const struct {
    const char* what;
    Change change;
    const char* reason;  // part of it; empty: any reason
  } cases[] = {
      {"one tap moved", [](RunProof& p) { p.actions[2].step += 9; }, ""},
      {"a tap added after the game over",
       [](RunProof& p) { p.actions.push_back({p.gameOverStep + 5, Action::Tap}); }, "comes after the game over"},
      {"another seed", [](RunProof& p) { p.seed.seed += 1; }, ""},
      {"the actions cut short", [](RunProof& p) { p.actions.resize(p.actions.size() / 2); }, ""},
      {"a claim of a later game over", [](RunProof& p) { p.gameOverStep += 50; }, "not at step"},
      {"other assets", [](RunProof& p) { p.assets = "0123456789abcdef"; }, "other course assets"},
      {"another version", [](RunProof& p) { p.simulation = "sim-0000000000000000"; }, "another version of the game"},
      {"a stage outside the assets", [](RunProof& p) { p.course = {"../../Data/GimmickList"}; }, "unknown stage"},
      {"a stage there is not", [](RunProof& p) { p.course = {"NoSuchStage"}; }, "unknown stage"},
      {"a revive before any game over", [](RunProof& p) { p.actions.insert(p.actions.begin(), {0, Action::Revive}); },
       "outside a game over"},
      {"a second revive",
       [](RunProof& p) {
         // The search must find a revive, since first + 1 past the end would be invalid; the
         // honest run holds one. The copy goes in right behind the original, on the same step, so
         // the order of steps stays intact and only the number of revives is wrong.
         auto first = std::find_if(p.actions.begin(), p.actions.end(), [](const auto& s) { return s.action == Action::Revive; });
         p.actions.insert(first + 1, *first);
       },
       "second revive"},
      {"a pause before play", [](RunProof& p) { p.actions.insert(p.actions.begin(), {0, Action::Pause}); }, "outside play"},
  };
  for (const auto& c : cases) {
    // A copy, because the changes write into the proof and the honest one is shared.
    RunProof p = Honest();
    c.change(p);
    const Verdict v = Verify(p);
    EXPECT_FALSE(v.ok) << c.what;
    // Searching for an empty reason finds it at position 0, so those cases ask only that the run
    // is refused.
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason;
  }
}

TEST(Verifier, AProofMadeAtAnyFrameRateVerifies) {
  // At 144 frames a second and at uneven ones, several steps a frame or none: every action is
  // kept on the step it fell in, so the verifier, at its own frame rate, plays the same run.
  std::vector<RunProof> proofs;
  // At 90,000 steps to the half hour a step lasts 0.02 s. A frame of 1/144 s is about a third of
  // that, so most frames hold no step; one of 0.031 s always holds at least one and sometimes two.
  for (const std::vector<float>& cycle : {std::vector<float>{1.0f / 144}, std::vector<float>{0.007f, 0.031f, 0.016f}}) {
    // Declared ahead of the harness and the subscription, and so destroyed after them: the
    // callback writes here by reference.
    std::optional<RunProof> last;
    // Seeded before the harness is built, so that anything drawn during its construction repeats
    // as well.
    platform::Random::Seed(99);
    GameHarness h(cycle.front());
    h.backend.SetFrameCycle(cycle);
    const platform::Subscription kept = ProofRecorder::gameOver.Subscribe([&](const RunProof& p) { last = p; });
    for (int i = 0; i < 5; ++i) {
      h.Press();
      h.Steps(17);
    }
    while (h.state() != GameState::GameOver) h.Frames(1);
    ASSERT_TRUE(last.has_value());
    proofs.push_back(*last);
  }
  // By now the harnesses of the loop above are destroyed, so none of them is alive while the
  // verifier plays.
  for (const RunProof& p : proofs) {
    const Verdict v = Verify(p);
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_EQ(v.gameOverStep, p.gameOverStep);
  }
}

// The longest list of actions a proof may hold is 200,000: that many read, one more is refused.
TEST(RunProofText, HoldsAtMostTwoHundredThousandActions) {
  for (const std::size_t n : {std::size_t{200000}, std::size_t{200001}}) {
    nlohmann::json j = nlohmann::json::parse(Honest().Write());
    // One "0" and n - 1 times ",0" make n actions in 2n - 1 characters. For 200,001 that is
    // 400,001 bytes, far below the 1,048,576 a proof may have, so it is the count that gets
    // refused and not the size.
    std::string actions = "0";
    actions.reserve(2 * n);
    for (std::size_t i = 1; i < n; ++i) actions += ",0";
    j["actions"] = actions;
    if (n == 200000) {
      EXPECT_EQ(RunProof::Parse(j.dump()).actions.size(), n);
    } else {
      try {
        RunProof::Parse(j.dump());
        ADD_FAILURE() << n << " actions were read";
      } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("more than 200000"), std::string::npos) << e.what();
      }
    }
  }
}
