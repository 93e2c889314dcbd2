#include "platform/engine/Engine.h"
#include "platform/render/Sprite.h"
#include "score/BreakLine.h"
#include "score/BreakTarget.h"
#include "sim/DrawOrder.h"
#include "sim/SimulationScene.h"

using namespace platform;

namespace {

// Wider than the view, so that a climb up the centre line always passes through it.
constexpr float kLineWidth = 6.4f;
constexpr float kTargetSize = 0.9f;

void BuildBreakLine(GameObject& root) {
  // A dashed look: the line's own sprite sets the break area; the dashes sit on it.
  root.AddComponent<SpriteRenderer>(Shape::Rect(), Vec2{kLineWidth, 0.05f}, Color{1, 1, 1, 0.55f}, draw_order::kBreakLine);
  for (int i = -7; i <= 7; ++i) {
    GameObject& dash = root.scene().CreateObject("Dash", &root);
    dash.transform().setLocalPosition({0.4f * static_cast<float>(i), 0, 0});
    dash.AddComponent<SpriteRenderer>(Shape::Rounded(0.5f), Vec2{0.22f, 0.1f}, Color{1, 1, 1, 0.9f}, draw_order::kBreakLine);
  }
  root.AddComponent<BreakLine>();
}

// A bullseye: white, warm red and a dark rim read on every colour scheme.
void BuildBreakTarget(GameObject& root) {
  root.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{kTargetSize, kTargetSize}, Color{0.16f, 0.12f, 0.2f, 0.9f}, draw_order::kBreakTarget);
  auto ring = [&](const char* name, float size, Color color, int order) {
    GameObject& o = root.scene().CreateObject(name, &root);
    o.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{size, size}, color, order);
  };
  ring("Outer", kTargetSize * 0.86f, {1, 1, 1, 1}, draw_order::kBreakTargetRing);
  ring("Middle", kTargetSize * 0.62f, {1.0f, 0.36f, 0.32f, 1}, draw_order::kBreakTargetRing + 1);
  ring("Inner", kTargetSize * 0.36f, {1, 1, 1, 1}, draw_order::kBreakTargetRing + 2);
  ring("Bull", kTargetSize * 0.16f, {1.0f, 0.36f, 0.32f, 1}, draw_order::kBreakTargetRing + 3);
  root.AddComponent<BreakTarget>();
}

}  // namespace

void RegisterBreakLineTemplates(Engine& engine) {
  engine.RegisterTemplate({"BreakLine", BuildBreakLine});
  engine.RegisterTemplate({"BreakTarget", BuildBreakTarget});
}
