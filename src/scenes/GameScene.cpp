#include "flow/GameManager.h"
#include "flow/GameOverManager.h"
#include "flow/GameOverPlayProcessor.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "flow/SaveDataInitializer.h"
#include "flow/SaveDataManager.h"
#include "flow/SceneChanger.h"
#include "flow/TutorialManager.h"
#include "input/InputController.h"
#include "online/RewardVideoManager.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "player/CameraController.h"
#include "player/Player.h"
#include "presentation/BackdropTint.h"
#include "presentation/ColorManager.h"
#include "proof/ProofRecorder.h"
#include "scenes/DrawOrder.h"
#include "scenes/GimmickTemplates.h"
#include "scenes/PresentationTemplates.h"
#include "scenes/Scenes.h"
#include "score/BreakLine.h"
#include "score/BreakLineGenerator.h"
#include "score/BreakTarget.h"
#include "score/ScoreManager.h"
#include "stage/StageManager.h"

using namespace platform;

namespace {

// The sky until the colour manager draws the scene's own scheme at its start.
const Color kSky{0.40f, 0.66f, 0.90f};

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
  // Before anything draws from the shared generator: the run's proof starts where it stands.
  ProofRecorder::Create(scene);
  // First: a first play's wipe must come before anything reads the store.
  scene.CreateObject("SaveDataInitializer").AddComponent<SaveDataInitializer>();
  scene.CreateObject("RewardVideoManager").AddComponent<RewardVideoManager>();

  GameObject& inputSurface = scene.CreateObject("UserController");
  auto& surface = inputSurface.AddComponent<Widget>();
  surface.Stretch();
  surface.receivesKeyTaps = true;
  surface.layer = -1000;  // under every control
  auto& input = inputSurface.AddComponent<UserController>();

  GameObject& controller = scene.CreateObject("GameController");
  controller.setTag("GameController");
  auto& stages = controller.AddComponent<StageManager>();
  stages.backgroundTemplate = Engine::Current().FindTemplate("StageBackground");
  stages.levelPercentageData = LevelPercentageData::Load();
  auto& driver = controller.AddComponent<GameManager>();
  driver.input = Ref<InputController>(&input);
  controller.AddComponent<GameOverManager>();
  auto& processor = controller.AddComponent<GameOverPlayProcessor>();
  controller.AddComponent<PauseManager>();
  auto& revive = controller.AddComponent<ReviveManager>();
  controller.AddComponent<ScoreManager>();

  GameObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.setTag("MainCamera");
  cameraObject.transform().setPosition({0, 2, -10});
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = 5;
  camera.backgroundColor = kSky;
  cameraObject.AddComponent<CameraController>();

  GameObject& player = BuildPlayer(scene);
  player.GetComponent<Player>()->input = Ref<InputController>(&input);

  BuildPresentationObjects(scene);

  GameObject& lines = scene.CreateObject("BreakLineGenerator");
  auto& generator = lines.AddComponent<BreakLineGenerator>();
  generator.BreakLineTemplate = Engine::Current().FindTemplate("BreakLine");
  generator.BreakTargetTemplate = Engine::Current().FindTemplate("BreakTarget");

  BuildScenery(scene);
  ColorManager& colors = BuildGameUI(scene, processor, revive);

  // After the colour manager, so that a first play's tutorial scheme is the one that shows.
  GameObject& tutorial = scene.CreateObject("TutorialManager");
  auto& tutor = tutorial.AddComponent<TutorialManager>();
  tutor.colorManager = Ref<ColorManager>(&colors);
  tutor.TutorialCanvas = Engine::Current().FindTemplate("TutorialCanvas");
  tutorial.AddComponent<SceneChanger>();
}

void RegisterGameContent(Engine& engine) {
  RegisterStageTemplates(engine);
  RegisterGimmickTemplates(engine);
  RegisterBreakLineTemplates(engine);
  RegisterPresentationTemplates(engine);
  RegisterUITemplates(engine);
  RegisterRankingTemplates(engine);
  engine.RegisterScene("Game", BuildGameScene);
  engine.RegisterScene("Ranking", BuildRankingScene);
}
