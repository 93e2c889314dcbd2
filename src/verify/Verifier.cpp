/*
 * Replays a recorded run headless and turns the outcome into a verdict. A proof first passes
 * checks that need no engine; then a fresh engine loads the simulation scene with the proof's
 * course and seed, and a ProofPlayer feeds in the recorded actions as frames are iterated. The
 * loop stops at a refusal, an ended run or the step bound, and the checks after it run from
 * refusal to mismatch, each returning its own reason. Only a run that passes them all gets a trace
 * and `ok`.
 */
#include "verify/Verifier.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "flow/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/services/AssetStore.h"
#include "sim/RunTrace.h"
#include "sim/SimulationScene.h"
#include "verify/ProofPlayer.h"

using platform::Engine;

namespace {

// Several physics steps a frame: what decides a run runs on steps alone, and fewer frames cost
// less of what only shows.
constexpr float kFrameSeconds = 0.1f;

std::optional<std::string> RefusedBeforePlay(const RunProof& proof, const std::string& assetsFolder,
                                             platform::AssetStore& assets) {
  if (proof.simulation != SimulationVersion()) {
    return "made by another version of the game (" + proof.simulation + "); this checker plays " + SimulationVersion();
  }
  if (!std::filesystem::is_directory(assetsFolder)) return "the checker has no assets folder at " + assetsFolder;
  if (const std::string these = CourseAssetsFingerprint(assetsFolder); proof.assets != these) {
    return "played on other course assets (" + proof.assets + "); these are " + these;
  }
  // A stage must be a plain name directly under Stages/Main: "a/b" and ".." are turned down before
  // the store is asked.
  for (const std::string& stage : proof.course) {
    if (stage.find('/') != std::string::npos || stage.find('\\') != std::string::npos || stage.starts_with(".") ||
        !assets.Exists("Stages/Main/" + stage)) {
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
  // Runs while `assets` is still owned here; the store moves into the engine's services further
  // down.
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

  // Time scale and random state are global, so both are set before the load: draws made while the
  // scene is built already follow the proof's seed.
  platform::Time::setTimeScale(1);
  platform::Random::Restore(proof.seed);
  engine.LoadScene("Run");
  // Declared after the engine so that it is destroyed first: its destructor still calls the
  // engine.
  ProofPlayer player(engine, proof);
  verdict.played = true;
  // One step past the claimed game over at most: a run that has not ended there is not the one
  // the proof claims, and the bound holds whatever the proof says.
  const long lastStep = std::min(proof.gameOverStep, RunProof::kMaxSteps) + 1;
  while (player.refused().empty() && player.step() <= lastStep && !player.ended()) engine.Iterate();
  verdict.score = player.score();
  verdict.maxHeight = player.maxHeight();
  if (!player.refused().empty()) {
    verdict.reason = player.refused();
    if (player.refusedAtGameOver() && player.gameOverStep()) verdict.gameOverStep = *player.gameOverStep();
    return verdict;
  }
  GameManager* gm = GameManager::Instance();
  // A revived run keeps its earlier game over step, so the state is checked too: over at 300,
  // revived, still playing at the bound is refused here.
  if (!player.gameOverStep() || !gm || gm->GetCurrentState() != GameState::GameOver) {
    verdict.reason = "does not end in a game over by step " + std::to_string(lastStep - 1) + ", where it says it ends";
    return verdict;
  }
  verdict.gameOverStep = *player.gameOverStep();
  if (player.actionsLeft()) {
    const RunProof::Step& a = player.nextAction();
    verdict.reason = std::string(ProofPlayer::Name(a.action)) + " at step " + std::to_string(a.step) +
                     " comes after the game over at step " + std::to_string(verdict.gameOverStep);
    return verdict;
  }
  // A frame can run several steps, so the loop may overshoot: a claim of 500 that really ends at
  // 502 can get this far.
  if (verdict.gameOverStep != proof.gameOverStep) {
    verdict.reason = "ends at step " + std::to_string(verdict.gameOverStep) + ", not at step " + std::to_string(proof.gameOverStep) +
                     " where it says it ends";
    return verdict;
  }
  // The frame that saw the game over may have run steps past it: they are no part of the run.
  if (const RunTracer* tracer = RunTracer::InScene(engine.scene())) verdict.trace = tracer->trace().Through(verdict.gameOverStep);
  verdict.ok = true;
  return verdict;
}
