#pragma once

#include <map>
#include <string>
#include <vector>

#include "Harness.h"
#include "flow/GameManager.h"
#include "flow/GameOverManager.h"
#include "flow/InputController.h"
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

// The real Game scene on the headless backend, loaded and through its first frame.
struct GameHarness : EngineHarness {
  explicit GameHarness(float dt = 1.0f / 60.0f) : EngineHarness(dt) {
    engine.services().analytics = std::make_unique<RecordingAnalytics>(events);
    engine.services().assets = std::make_unique<platform::AssetStore>(PLIMBO_ASSETS_DIR);
    RegisterGameContent(engine);
    engine.LoadScene("Game");
    Frames(1);
  }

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

  std::vector<RecordingAnalytics::Event> events;
};
