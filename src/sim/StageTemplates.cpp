#include "platform/engine/Engine.h"
#include "platform/render/Sprite.h"
#include "sim/DrawOrder.h"
#include "sim/SimulationScene.h"
#include "stage/StageFactory.h"

using namespace platform;

namespace {

// Soft clouds drifting behind a stage group. Translucent white reads on every colour
// scheme; they carry no collider and no tag, so nothing in them can end a run.
void BuildStageBackground(GameObject& root) {
  Scene& scene = root.scene();
  struct Cloud {
    float x, y, w;
  };
  static constexpr Cloud kClouds[] = {{-1.7f, 2.5f, 1.6f}, {1.5f, 6.8f, 1.9f}, {-1.2f, 11.2f, 1.4f},
                                      {1.8f, 15.0f, 1.7f}, {-1.9f, 18.4f, 1.2f}};
  for (const Cloud& c : kClouds) {
    GameObject& cloud = scene.CreateObject("Cloud", &root);
    cloud.transform().setLocalPosition({c.x, c.y, 0});
    const Color white{1, 1, 1, 0.22f};
    cloud.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{c.w, c.w * 0.42f}, white, draw_order::kSkyCloud);
    GameObject& puff = scene.CreateObject("Puff", &cloud);
    puff.transform().setLocalPosition({-c.w * 0.15f, c.w * 0.14f, 0});
    puff.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{c.w * 0.55f, c.w * 0.45f}, white, draw_order::kSkyCloud);
  }
  // Thin guide lines at the course edges give a sense of speed while climbing.
  for (float side : {-1.0f, 1.0f}) {
    GameObject& rail = scene.CreateObject("Rail", &root);
    rail.transform().setLocalPosition({side * 2.74f, kStageGroupHeight / 2, 0});
    rail.AddComponent<SpriteRenderer>(Shape::Rect(), Vec2{0.06f, kStageGroupHeight}, Color{1, 1, 1, 0.18f}, draw_order::kSkyRail);
  }
}

}  // namespace

void RegisterStageTemplates(Engine& engine) { engine.RegisterTemplate({"StageBackground", BuildStageBackground}); }
