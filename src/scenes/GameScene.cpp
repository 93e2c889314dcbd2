#include "flow/ReviveManager.h"
#include "online/RewardVideoManager.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "online/DailyCourseManager.h"
#include "platform/render/Sprite.h"
#include "presentation/GhostRunners.h"
#include "presentation/BackdropTint.h"
#include "presentation/ColorManager.h"
#include "presentation/RunFeedback.h"
#include "save/SaveDataInitializer.h"
#include "scenes/PresentationTemplates.h"
#include "scenes/Scenes.h"
#include "session/ProofRecorder.h"
#include "session/RunSession.h"
#include "session/TutorialManager.h"
#include "sim/ColorSchemeSeed.h"
#include "sim/DrawOrder.h"
#include "sim/SimulationScene.h"
#include "ui/SceneChanger.h"

using namespace platform;

namespace {

// Soft hills under the start; the stage groups bring their own background further up.
void BuildScenery(Scene& scene) {
  GameObject& scenery = scene.CreateObject("Scenery");
  auto hill = [&](const char* name, Vec2 size, Vec3 at, int order, float valueScale) {
    GameObject& o = scene.CreateObject(name, &scenery);
    o.transform().setLocalPosition(at);
    o.AddComponent<SpriteRenderer>(Shape::Circle(), size, Color{}, order);
    o.AddComponent<BackdropTint>().valueScale = valueScale;
  };
  hill("HillBack", {9, 4}, {-2.2f, -3.6f, 0}, draw_order::kHillBack, 0.86f);
  hill("HillFront", {10, 3.4f}, {2.4f, -3.9f, 0}, draw_order::kHillFront, 0.74f);
}

}  // namespace

void BuildGameScene(Scene& scene) {
  // First: a first play's wipe must come before anything reads the store (the proof's seed too).
  scene.CreateObject("SaveDataInitializer").AddComponent<SaveDataInitializer>();
  // Before anything draws from the shared generator: the run's proof starts where it stands.
  ProofRecorder::Create(scene);
  scene.CreateObject("RewardVideoManager").AddComponent<RewardVideoManager>();
  // Before the simulation: its driver announces its start from its own start.
  auto& session = scene.CreateObject("RunSession").AddComponent<RunSession>();

  const SimulationParts sim = BuildSimulationScene(scene);
  session.reviveManager = Ref<ReviveManager>(&sim.revive);

  BuildPresentationObjects(scene);
  auto& feedback = scene.CreateObject("RunFeedback").AddComponent<RunFeedback>();
  feedback.BreakEffect = Engine::Current().FindTemplate("LineBreak");

  BuildScenery(scene);
  // A run on today's course climbs beside the day's best runs, as they come from the board.
  if (DailyCourseManager::RunIsDaily()) {
    auto& ghosts = scene.CreateObject("GhostRunners").AddComponent<GhostRunners>();
    const Ref<GhostRunners> handle(&ghosts);
    DailyCourseManager::GatherGhosts([handle](std::string label, RunTrace trace) {
      GhostRunners* runners = handle.Get();
      if (!runners) return;
      Log::Info("daily: " + label + "'s run climbs beside this one");
      runners->Add({std::move(label), std::move(trace)});
    });
  }
  ColorManager& colors = BuildGameUI(scene, session);
  colors.seed = Ref<ColorSchemeSeed>(&sim.colorSeed);

  // After the colour manager, so that a first play's tutorial scheme is the one that shows.
  GameObject& tutorial = scene.CreateObject("TutorialManager");
  auto& tutor = tutorial.AddComponent<TutorialManager>();
  tutor.colorManager = Ref<ColorManager>(&colors);
  tutor.TutorialCanvas = Engine::Current().FindTemplate("TutorialCanvas");
  tutorial.AddComponent<SceneChanger>();
}

void RegisterGameContent(Engine& engine) {
  RegisterSimulationContent(engine);
  RegisterPresentationTemplates(engine);
  RegisterUITemplates(engine);
  RegisterRankingTemplates(engine);
  engine.RegisterScene("Game", BuildGameScene);
  engine.RegisterScene("Ranking", BuildRankingScene);
}
