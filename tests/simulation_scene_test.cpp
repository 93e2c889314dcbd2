#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "app/PlanningBot.h"
#include "flow/GameManager.h"
#include "flow/ReviveManager.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/services/RewardedVideo.h"
#include "platform/services/Vibrator.h"
#include "score/BreakLine.h"
#include "score/BreakTarget.h"
#include "score/ScoreManager.h"
#include "sim/SimulationScene.h"
#include "stage/StageManager.h"

using namespace platform;

namespace {

// One physics step a frame, so that a plan's step is a frame.
constexpr float kStep = 0.02f;

// What decides a run, after one physics step: everything a verifier would compare.
struct StepState {
  GameState state;
  std::vector<float> numbers;  // the player's pose and speed, score, height, stage, every part's place
  bool operator==(const StepState&) const = default;
};

// The run driven by a plan that reacts to the state, as a player would: the planning bot flies
// until step `botUntil` (high enough for many stage groups and targets), a pause of 20 frames at
// step 1200 that a tap ends, then no taps, so the run ends by the drop if no obstacle ended it
// before; a revive 40 steps after the first end and a tap to go on (the bot again, while its time
// lasts); nothing after a second end.
struct PlannedRun {
  std::vector<StepState> steps;
  std::vector<GameState> states;  // every state entered, in order
  float nextDraw = 0;             // the shared generator's next number after the run
};

StepState Observe(Scene& scene) {
  StepState s{GameManager::Instance()->GetCurrentState(), {}};
  const GameObject& player = *scene.FindWithTag("Player");
  const Vec3 p = player.transform().position();
  const ScoreManager& score = *ScoreManager::Instance();
  const StageManager& stage = *GameManager::Instance()->stageManager;
  s.numbers = {p.x, p.y, player.GetComponent<Rigidbody2D>()->velocity().y, score.score(), score.maxHeight(),
               static_cast<float>(stage.stage_num)};
  scene.ForEachWithTag("Gimmick", [&](GameObject& part) {
    const Vec3 at = part.transform().position();
    s.numbers.insert(s.numbers.end(), {at.x, at.y, part.transform().rotation()});
  });
  for (GameObject* o : scene.roots()) {
    if (o->isRemoved()) continue;
    if (const auto* target = o->GetComponent<BreakTarget>()) {
      s.numbers.insert(s.numbers.end(), {o->transform().position().x, o->transform().position().y, target->speed});
    }
  }
  return s;
}

PlannedRun Play(EngineHarness& h, const std::string& scene, std::uint64_t seed, int steps, int botUntil) {
  PlannedRun run;
  const Subscription watching = GameManager::stateChanged.Subscribe([&](GameState s) { run.states.push_back(s); });
  Random::Seed(seed);
  h.engine.LoadScene(scene);
  h.Frames(1);
  GameManager& driver = *GameManager::Instance();
  Action& tap = driver.input->inputAction;
  PlanningBot bot;
  int ends = 0;
  std::optional<int> endedAt;
  for (int step = 0; step < steps; ++step) {
    const GameState state = driver.GetCurrentState();
    if (state == GameState::GameOver && !endedAt) {
      endedAt = step;
      ++ends;
    }
    if (state == GameState::GameOver && ends == 1 && step == *endedAt + 40) {
      driver.reviveManager->OnRevive();
    } else if ((state == GameState::Start || state == GameState::Revive) && step % 12 == 0) {
      tap.Invoke();
      endedAt.reset();
    } else if (state == GameState::Play && step < botUntil && bot.Decide(h.engine)) {
      tap.Invoke();
    }
    if (step == 1200 && driver.GetCurrentState() == GameState::Play) {
      driver.Pause();
      h.Frames(20);  // frozen: no step runs
      tap.Invoke();  // resumes, and flaps
    }
    h.Steps(1);
    run.steps.push_back(Observe(h.scene()));
  }
  run.nextDraw = Random::Value();
  Time::setTimeScale(1);
  return run;
}

// The simulation alone, on the headless backend, with its own scene and nothing of the game.
struct SimulationHarness : EngineHarness {
  SimulationHarness() : EngineHarness(kStep) {
    UseAssets();
    RegisterSimulationContent(engine);
    engine.RegisterScene("Run", [](Scene& scene) { BuildSimulationScene(scene); });
  }
  LogCapture log;
};

struct FullGameHarness : ContentHarness {
  FullGameHarness() : ContentHarness(kStep) {}
};

}  // namespace

// The simulation's scene decides a run exactly as the game's does: the same seed and the same
// inputs at the same steps give the same run, step by step, and leave the shared generator at the
// same place, revive and pause included.
TEST(SimulationScene, PlaysTheSameRunAsTheGameStepByStep) {
  for (const std::uint64_t seed : {1u, 42u}) {
    SimulationHarness sim;
    const PlannedRun alone = Play(sim, "Run", seed, 3300, 2500);
    FullGameHarness game;
    const PlannedRun full = Play(game, "Game", seed, 3300, 2500);

    ASSERT_EQ(alone.steps.size(), full.steps.size());
    for (std::size_t i = 0; i < alone.steps.size(); ++i) {
      ASSERT_TRUE(alone.steps[i] == full.steps[i]) << "seed " << seed << ": the runs part at step " << i;
    }
    EXPECT_EQ(alone.states, full.states) << "seed " << seed;
    EXPECT_EQ(alone.nextDraw, full.nextDraw) << "seed " << seed << ": the generator was drawn from differently";
    // The plan went through what it is meant to compare: a climb through many stage groups
    // and targets, a pause, an end, a revive and a second end.
    for (GameState s : {GameState::Play, GameState::Pause, GameState::GameOver, GameState::Revive}) {
      EXPECT_NE(std::find(full.states.begin(), full.states.end(), s), full.states.end())
          << "seed " << seed << ": never " << ToString(s);
    }
    EXPECT_GE(full.steps.back().numbers[5], 8) << "seed " << seed << ": the stage group reached";
    EXPECT_GE(full.steps.back().numbers[3], 20) << "seed " << seed << ": the score";
  }
}

namespace {

// Counts every use of the device store; holds nothing.
class TouchedStore : public KeyValueStore {
 public:
  explicit TouchedStore(int& uses) : uses_(uses) {}
  EntryKind KindOf(const std::string&) override { return ++uses_, EntryKind::Absent; }
  std::optional<long long> GetInt(const std::string&) override { return ++uses_, std::nullopt; }
  std::optional<double> GetFloat(const std::string&) override { return ++uses_, std::nullopt; }
  std::optional<std::string> GetString(const std::string&) override { return ++uses_, std::nullopt; }
  void SetInt(const std::string&, long long) override { ++uses_; }
  void SetFloat(const std::string&, double) override { ++uses_; }
  void SetString(const std::string&, const std::string&) override { ++uses_; }
  void DeleteKey(const std::string&) override { ++uses_; }
  void DeleteAll() override { ++uses_; }
  void DeleteAllExcept(const std::string&) override { ++uses_; }

 private:
  int& uses_;
};

class CountingVibrator : public Vibrator {
 public:
  explicit CountingVibrator(int& pulses) : pulses_(pulses) {}
  void Vibrate(std::int64_t) override { ++pulses_; }

 private:
  int& pulses_;
};

}  // namespace

// A scene of the simulation alone touches no store, analytics, video or vibrator: a run ends,
// is revived and ends again without any of them, so a verifier need not provide them.
TEST(SimulationScene, NeedsNothingButTheAssets) {
  SimulationHarness h;
  int storeUses = 0, pulses = 0;
  std::vector<RecordingAnalytics::Event> events;
  h.engine.services().store = std::make_unique<TouchedStore>(storeUses);
  h.engine.services().analytics = std::make_unique<RecordingAnalytics>(events);
  h.engine.services().vibrator = std::make_unique<CountingVibrator>(pulses);
  const PlannedRun run = Play(h, "Run", 3, 900, 0);
  EXPECT_EQ(std::count(run.states.begin(), run.states.end(), GameState::GameOver), 2) << "ended, revived, ended";
  EXPECT_EQ(storeUses, 0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(pulses, 0);
  EXPECT_EQ(h.engine.services().rewardedVideo->state(), RewardedVideo::State::Idle) << "no video asked for";
  EXPECT_FALSE(h.log.Contains("error: ")) << "every part found what it needs";
}

namespace {

// The simulation alone with the player parked under the first line, its target held still.
struct PassHarness : SimulationHarness {
  PassHarness() {
    Random::Seed(5);
    engine.LoadScene("Run");
    Frames(1);
    GameManager::Instance()->input->inputAction.Invoke();
    Steps(1);
    player().GetComponent<Rigidbody2D>()->setSimulated(false);
    player().transform().setPosition({0, 9.5f, 0});
    Steps(1);
    subscription = BreakLine::passed.Subscribe([this](const LinePass& pass) {
      heard.push_back({pass.isTarget, pass.broke, pass.throughTarget, pass.points, pass.combo});
    });
  }
  GameObject& player() { return *scene().FindWithTag("Player"); }
  void HoldTargetAt(float x) {
    for (GameObject* o : scene().roots()) {
      if (auto* t = o->GetComponent<BreakTarget>(); t && o->transform().position().y == 10) {
        t->speed = 0;
        o->transform().setPosition({x, 10, 0});
      }
    }
  }
  void Pass() {
    player().transform().setPosition({0, 10.5f, 0});
    Steps(1);
  }
  struct Heard {
    bool isTarget, broke, throughTarget;
    int points, combo;
    bool operator==(const Heard&) const = default;
  };
  std::vector<Heard> heard;
  Subscription subscription;
};

}  // namespace

// What a pass announces is all the game needs for its sounds, sparks, vibration and trail: the
// line first, then its target, in the step of the pass.
TEST(SimulationScene, APassAnnouncesTheLineThenItsTarget) {
  struct Case {
    const char* what;
    float targetX;
    int combo;  // left from the run's earlier targets
    std::vector<PassHarness::Heard> heard;
  };
  const Case cases[] = {
      // Through the target: the line's point, and the target's bonus for a row of 1.
      {"through the target", 0, 0, {{false, true, true, 1, 0}, {true, true, false, 1, 1}}},
      // The fourth target in a row is worth 3 (1 + 2 + 3 reaches 4 at the third triangle).
      {"the fourth in a row", 0, 3, {{false, true, true, 1, 0}, {true, true, false, 3, 4}}},
      // Beside it: the line alone breaks, and the missed target ends the row.
      {"beside the target", 1.5f, 3, {{false, true, false, 1, 0}, {true, false, false, 0, 0}}},
  };
  for (const Case& c : cases) {
    PassHarness h;
    h.HoldTargetAt(c.targetX);
    BreakTarget::combo = c.combo;
    h.Pass();
    EXPECT_TRUE(h.heard == c.heard) << c.what;
  }
}
