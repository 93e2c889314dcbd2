#include "sim/SimulationScene.h"

#include "flow/GameManager.h"
#include "flow/GameOverManager.h"
#include "flow/GameOverPlayProcessor.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "input/InputController.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Widget.h"
#include "player/CameraController.h"
#include "player/Player.h"
#include "score/BreakLineGenerator.h"
#include "score/ScoreManager.h"
#include "sim/ColorSchemeSeed.h"
#include "sim/GimmickTemplates.h"
#include "sim/RunTrace.h"
#include "stage/StageData.h"
#include "stage/StageManager.h"

using namespace platform;

namespace {
// The sky until the colour scheme is applied; the simulation never reads it.
const Color kSky{0.40f, 0.66f, 0.90f};
}  // namespace

void RegisterSimulationContent(Engine& engine) {
  RegisterStageTemplates(engine);
  RegisterGimmickTemplates(engine);
  RegisterBreakLineTemplates(engine);
}

SimulationParts BuildSimulationScene(Scene& scene) {
  // First, so that each step's height is read before anything of the step moves the player.
  scene.CreateObject("RunTracer").AddComponent<RunTracer>();

  // A full-view surface under every control: a press that no control takes is a tap.
  GameObject& inputSurface = scene.CreateObject("UserController");
  auto& surface = inputSurface.AddComponent<Widget>();
  surface.Stretch();
  surface.receivesKeyTaps = true;
  surface.layer = -1000;
  auto& input = inputSurface.AddComponent<UserController>();

  // The stage manager before the driver: the driver's start lays the course through it.
  GameObject& controller = scene.CreateObject("GameController");
  controller.setTag("GameController");
  auto& stages = controller.AddComponent<StageManager>();
  stages.backgroundTemplate = Engine::Current().FindTemplate("StageBackground");
  stages.levelPercentageData = LevelPercentageData::Load();
  auto& driver = controller.AddComponent<GameManager>();
  driver.input = Ref<InputController>(&input);
  controller.AddComponent<GameOverManager>();
  auto& gameOver = controller.AddComponent<GameOverPlayProcessor>();
  auto& pause = controller.AddComponent<PauseManager>();
  auto& revive = controller.AddComponent<ReviveManager>();
  auto& score = controller.AddComponent<ScoreManager>();

  // The view decides the drop below it and where the targets turn.
  GameObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.setTag("MainCamera");
  cameraObject.transform().setPosition({0, 2, -10});
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = 5;
  camera.backgroundColor = kSky;
  cameraObject.AddComponent<CameraController>();

  GameObject& playerObject = BuildPlayer(scene);
  Player& player = *playerObject.GetComponent<Player>();
  player.input = Ref<InputController>(&input);

  GameObject& lines = scene.CreateObject("BreakLineGenerator");
  auto& generator = lines.AddComponent<BreakLineGenerator>();
  generator.BreakLineTemplate = Engine::Current().FindTemplate("BreakLine");
  generator.BreakTargetTemplate = Engine::Current().FindTemplate("BreakTarget");

  // After the driver, whose start draws the first two stage groups: the scheme's draws come next.
  auto& colorSeed = scene.CreateObject("ColorSchemeSeed").AddComponent<ColorSchemeSeed>();

  return {input, driver, gameOver, pause, revive, score, player, colorSeed};
}
