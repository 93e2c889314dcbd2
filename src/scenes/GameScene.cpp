#include "flow/GameManager.h"
#include "flow/GameOverManager.h"
#include "flow/InputController.h"
#include "flow/PauseManager.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "player/CameraController.h"
#include "player/Player.h"
#include "scenes/Scenes.h"
#include "score/ScoreManager.h"
#include "stage/StageManager.h"

using namespace platform;

namespace {

const Color kSky{0.40f, 0.66f, 0.90f};

// Soft scenery behind the course: a hill under the start and clouds up the climb.
void BuildScenery(Scene& scene) {
  GameObject& scenery = scene.CreateObject("Scenery");
  auto add = [&](const char* name, Shape shape, Vec2 size, Color color, int order, Vec3 at) {
    GameObject& o = scene.CreateObject(name, &scenery);
    o.transform().setLocalPosition(at);
    o.AddComponent<SpriteRenderer>(std::move(shape), size, color, order);
  };
  add("HillBack", Shape::Circle(), {9, 4}, {0.55f, 0.80f, 0.55f}, -20, {-2.2f, -3.6f, 0});
  add("HillFront", Shape::Circle(), {10, 3.4f}, {0.42f, 0.72f, 0.45f}, -19, {2.4f, -3.9f, 0});
  for (int i = 0; i < 40; ++i) {
    const float y = 1.5f + i * 3.7f;
    const float x = (i % 2 ? 1.6f : -1.7f) + 0.4f * static_cast<float>((i * 37) % 5 - 2) * 0.5f;
    const float w = 1.4f + 0.3f * static_cast<float>(i % 3);
    const Color cloud{0.76f, 0.87f, 0.97f};
    add("Cloud", Shape::Circle(), {w, w * 0.42f}, cloud, -30, {x, y, 0});
    add("Cloud", Shape::Circle(), {w * 0.6f, w * 0.5f}, cloud, -30, {x - w * 0.15f, y + w * 0.12f, 0});
  }
}

}  // namespace

void BuildGameScene(Scene& scene) {
  GameObject& inputSurface = scene.CreateObject("UserController");
  auto& surface = inputSurface.AddComponent<Widget>();
  surface.Stretch();
  surface.receivesKeyTaps = true;
  surface.layer = -1000;  // under every control
  auto& input = inputSurface.AddComponent<UserController>();

  GameObject& controller = scene.CreateObject("GameController");
  controller.setTag("GameController");
  // The stage manager starts before the driver, whose start hands it the player.
  controller.AddComponent<StageManager>();
  auto& driver = controller.AddComponent<GameManager>();
  driver.input = Ref<InputController>(&input);
  controller.AddComponent<GameOverManager>();
  controller.AddComponent<GameOverDebugProcessor>();
  controller.AddComponent<PauseManager>();
  controller.AddComponent<ReviveManager>();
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

  BuildScenery(scene);
  BuildGameUI(scene);
}

void RegisterGameContent(Engine& engine) { engine.RegisterScene("Game", BuildGameScene); }
