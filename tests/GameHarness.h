#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Harness.h"
#include "flow/GameManager.h"
#include "flow/GameOverManager.h"
#include "input/InputController.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "player/CameraController.h"
#include "player/Player.h"
#include "scenes/Scenes.h"

// Keeps every analytics event for inspection.
class RecordingAnalytics : public platform::Analytics {
 public:
  struct Event {
    std::string name;
    std::map<std::string, platform::AnalyticsValue> values;
  };
  explicit RecordingAnalytics(std::vector<Event>& sink) : sink_(sink) {}
  void SendEvent(const std::string& name, const std::map<std::string, platform::AnalyticsValue>& values) override {
    sink_.push_back({name, values});
  }

 private:
  std::vector<Event>& sink_;
};

// The game's templates and scenes on the shipped assets, with analytics recorded; nothing loaded.
struct ContentHarness : EngineHarness {
  explicit ContentHarness(float dt = 1.0f / 60.0f) : EngineHarness(dt) {
    engine.services().analytics = std::make_unique<RecordingAnalytics>(events);
    UseAssets();
    RegisterGameContent(engine);
  }

  std::vector<RecordingAnalytics::Event> events;
};

// The real Game scene on the headless backend, loaded and through its first frame. `setup` gets
// the services first, for what the scene reads as it is built or starts (the language, say).
struct GameHarness : ContentHarness {
  using Setup = std::function<void(platform::Services&)>;
  explicit GameHarness(float dt = 1.0f / 60.0f, const Setup& setup = {}) : ContentHarness(dt) {
    if (setup) setup(engine.services());
    engine.LoadScene("Game");
    Frames(1);
  }
  explicit GameHarness(const Setup& setup) : GameHarness(1.0f / 60.0f, setup) {}

  GameManager& gm() { return *GameManager::Instance(); }
  Player& player() { return *scene().FindWithTag("Player")->GetComponent<Player>(); }
  platform::GameObject& playerObject() { return *scene().FindWithTag("Player"); }
  platform::Rigidbody2D& body() { return *playerObject().GetComponent<platform::Rigidbody2D>(); }
  platform::GameObject& cameraObject() { return *scene().FindWithTag("MainCamera"); }
  CameraController& cameraController() { return *cameraObject().GetComponent<CameraController>(); }
  platform::Action& input() { return gm().input->inputAction; }
  GameState state() { return gm().GetCurrentState(); }
  // Puts the view high above the player so that the player is out of it.
  void LiftCameraAway() {
    const platform::Vec3 c = cameraObject().transform().position();
    cameraObject().transform().setPosition({c.x, c.y + 50, c.z});
  }

  // A part of a shown canvas by its path under it, shown or not; Scene::Find sees only shown
  // objects, so a hidden canvas gives none.
  platform::GameObject* Part(const char* canvas, const char* path) {
    platform::GameObject* c = scene().Find(canvas);
    return c ? c->FindChild(path) : nullptr;
  }
  // Whether that part is up on screen.
  bool Shown(const char* canvas, const char* path) {
    platform::GameObject* p = Part(canvas, path);
    return p && p->activeInHierarchy();
  }
};
