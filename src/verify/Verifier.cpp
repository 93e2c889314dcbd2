#include "verify/Verifier.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "flow/GameManager.h"
#include "flow/ReviveManager.h"
#include "input/InputController.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/services/AssetStore.h"
#include "platform/services/KeyValueStore.h"
#include "sim/SimulationScene.h"
#include "score/ScoreManager.h"

using platform::Engine;

namespace {

// Several physics steps a frame: what decides a run runs on steps alone, and fewer frames cost
// less of what only shows.
constexpr float kFrameSeconds = 0.1f;

const char* Name(RunProof::Action a) {
  switch (a) {
    case RunProof::Action::Tap: return "a tap";
    case RunProof::Action::Pause: return "a pause";
    case RunProof::Action::Resume: return "a resume";
    case RunProof::Action::Revive: return "a revive";
  }
  return "an action";
}

// Plays the actions on their steps and follows the run's states.
class ActionPlayer {
 public:
  explicit ActionPlayer(const RunProof& proof) : proof_(proof) {}

  // Before step `step` of the run: its actions, in their order. False with `reason` set when one
  // cannot have been taken there.
  bool Act(long step, std::string& reason) {
    GameManager* gm = GameManager::Instance();
    while (next_ < proof_.actions.size() && proof_.actions[next_].step <= step) {
      const RunProof::Step& a = proof_.actions[next_++];
      const GameState state = gm ? gm->GetCurrentState() : GameState::Start;
      const auto refuse = [&](const char* why) {
        reason = std::string(Name(a.action)) + " at step " + std::to_string(a.step) + " " + why;
        return false;
      };
      if (!gm) return refuse("finds no run under way");
      switch (a.action) {
        case RunProof::Action::Tap:
          if (state == GameState::GameOver) return refuse("comes after the game over");
          if (InputController* input = gm->input.Get()) input->inputAction.Invoke();
          break;
        case RunProof::Action::Pause:
          if (state != GameState::Play) return refuse("comes outside play");
          gm->Pause();
          // The pause's frame and those after it may still run steps in a window (their time was
          // reckoned before it): the proof's next action says how many, so the steps keep coming.
          platform::Time::setTimeScale(1);
          break;
        case RunProof::Action::Resume:
          if (state == GameState::Pause) gm->Resume();
          break;
        case RunProof::Action::Revive: {
          if (revived_) return refuse("is a second revive in one run");
          if (state != GameState::GameOver) return refuse("comes outside a game over");
          ReviveManager* revive = gm->reviveManager.Get();
          if (!revive) return refuse("finds no revive in the run");
          revived_ = true;
          revive->OnRevive();
          break;
        }
      }
    }
    return true;
  }

  bool actionsLeft() const { return next_ < proof_.actions.size(); }
  const RunProof::Step& nextAction() const { return proof_.actions[next_]; }

 private:
  const RunProof& proof_;
  std::size_t next_ = 0;
  bool revived_ = false;
};

std::optional<std::string> RefusedBeforePlay(const RunProof& proof, const std::string& assetsFolder,
                                             platform::AssetStore& assets) {
  if (proof.simulation != SimulationVersion()) {
    return "made by another version of the game (" + proof.simulation + "); this checker plays " + SimulationVersion();
  }
  if (!std::filesystem::is_directory(assetsFolder)) return "the checker has no assets folder at " + assetsFolder;
  if (proof.assets != CourseAssetsFingerprint(assetsFolder)) {
    return "played on other course assets (" + proof.assets + "); these are " + CourseAssetsFingerprint(assetsFolder);
  }
  for (const std::string& stage : proof.course) {
    if (stage.find('/') != std::string::npos || stage.find('\\') != std::string::npos || stage.starts_with(".") ||
        !assets.Exists("Stages/Main/" + stage + ".json")) {
      return "names the unknown stage \"" + stage + "\"";
    }
  }
  if (proof.gameOverStep > RunProof::kMaxSteps) return "is longer than the longest run checked";
  return std::nullopt;
}

}  // namespace

Verdict VerifyRun(const RunProof& proof, const std::string& assetsFolder) {
  Verdict verdict;
  auto assets = std::make_unique<platform::AssetStore>(assetsFolder);
  if (auto refused = RefusedBeforePlay(proof, assetsFolder, *assets)) {
    verdict.reason = *refused;
    return verdict;
  }
  platform::HeadlessBackend backend(kFrameSeconds);
  Engine engine(backend);
  platform::Services& services = engine.services();
  services.assets = std::move(assets);
  services.course = proof.course;
  RegisterSimulationContent(engine);
  engine.RegisterScene("Run", [](platform::Scene& scene) { BuildSimulationScene(scene); });

  platform::Time::setTimeScale(1);
  platform::Random::Restore(proof.seed);
  ActionPlayer player(proof);
  std::string reason;
  bool refused = false;
  // The run ends at a game over with no action left but a revive.
  std::optional<long> gameOverAt;
  const platform::Subscription states = GameManager::stateChanged.Subscribe([&](GameState s) {
    if (s != GameState::GameOver) return;
    gameOverAt = engine.stepCount();
    if (const ScoreManager* score = ScoreManager::Instance()) {
      verdict.score = score->score();
      verdict.maxHeight = score->maxHeight();
    }
  });
  engine.LoadScene("Run");
  const long base = engine.stepCount();
  engine.SetStepHook([&](long step) {
    if (!refused && !player.Act(step - base, reason)) refused = true;
  });
  verdict.played = true;
  // One step past the claimed game over at most: a run that has not ended there is not the one
  // the proof claims, and the bound holds whatever the proof says.
  const long lastStep = std::min(proof.gameOverStep, RunProof::kMaxSteps) + 1;
  while (!refused && engine.stepCount() - base <= lastStep) {
    engine.Iterate();
    if (gameOverAt && (!player.actionsLeft() || player.nextAction().action != RunProof::Action::Revive)) {
      GameManager* gm = GameManager::Instance();
      if (gm && gm->GetCurrentState() == GameState::GameOver) break;
    }
  }
  engine.SetStepHook({});
  if (refused) {
    verdict.reason = reason;
    // A tap refused after a game over names the step that game over came on.
    if (gameOverAt && reason.ends_with("comes after the game over")) {
      verdict.gameOverStep = *gameOverAt - base;
      verdict.reason += " at step " + std::to_string(verdict.gameOverStep);
    }
    return verdict;
  }
  GameManager* gm = GameManager::Instance();
  if (!gameOverAt || !gm || gm->GetCurrentState() != GameState::GameOver) {
    verdict.reason = "does not end in a game over by step " + std::to_string(lastStep - 1) + ", where it says it ends";
    return verdict;
  }
  verdict.gameOverStep = *gameOverAt - base;
  if (player.actionsLeft()) {
    const RunProof::Step& a = player.nextAction();
    verdict.reason = std::string(Name(a.action)) + " at step " + std::to_string(a.step) + " comes after the game over at step " +
                     std::to_string(verdict.gameOverStep);
    return verdict;
  }
  if (verdict.gameOverStep != proof.gameOverStep) {
    verdict.reason = "ends at step " + std::to_string(verdict.gameOverStep) + ", not at step " + std::to_string(proof.gameOverStep) +
                     " where it says it ends";
    return verdict;
  }
  verdict.ok = true;
  return verdict;
}
