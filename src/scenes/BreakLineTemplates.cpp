#include "platform/engine/Engine.h"
#include "platform/render/Particles.h"
#include "platform/render/Sprite.h"
#include "scenes/DrawOrder.h"
#include "scenes/Scenes.h"
#include "score/BreakLine.h"
#include "score/BreakTarget.h"

using namespace platform;

namespace {

// Wider than the view, so that a climb up the centre line always passes through it.
constexpr float kLineWidth = 6.4f;
constexpr float kTargetSize = 0.9f;

// A burst of white sparks along the line where it broke; it removes itself.
void BuildLineBreak(GameObject& root) {
  auto& sparks = root.AddComponent<ParticleSystem>();
  sparks.looping = false;
  sparks.duration = 0.1f;
  sparks.rateOverTime = 0;
  sparks.bursts = {{0, 24}};
  sparks.radius = 2.6f;
  sparks.arc = 60;
  sparks.direction = 90;
  sparks.startSpeed = {1.5f, 3.5f};
  sparks.startLifetime = {0.35f, 0.6f};
  sparks.startSize = {0.07f, 0.12f};
  sparks.stretch = {1, 3};
  sparks.startColor = {1, 1, 1, 0.95f};
  sparks.speedOverLifetime = FloatCurve::Linear(1, 0.2f);
  sparks.colorOverLifetime = ColorGradient::FadeOut();
  sparks.shape = Shape::Rounded(0.5f);
  sparks.sortingOrder = draw_order::kBreakSparks;
  sparks.removeObjectWhenDone = true;
}

void BuildBreakLine(GameObject& root) {
  // A dashed look: the line's own sprite sets the break area; the dashes sit on it.
  root.AddComponent<SpriteRenderer>(Shape::Rect(), Vec2{kLineWidth, 0.05f}, Color{1, 1, 1, 0.55f}, draw_order::kBreakLine);
  for (int i = -7; i <= 7; ++i) {
    GameObject& dash = root.scene().CreateObject("Dash", &root);
    dash.transform().setLocalPosition({0.4f * static_cast<float>(i), 0, 0});
    dash.AddComponent<SpriteRenderer>(Shape::Rounded(0.5f), Vec2{0.22f, 0.1f}, Color{1, 1, 1, 0.9f}, draw_order::kBreakLine);
  }
  auto& line = root.AddComponent<BreakLine>();
  line.BreakEffect = Engine::Current().FindTemplate("LineBreak");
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
  auto& target = root.AddComponent<BreakTarget>();
  target.BreakEffect = Engine::Current().FindTemplate("LineBreak");
}

}  // namespace

void RegisterBreakLineTemplates(Engine& engine) {
  engine.RegisterTemplate({"LineBreak", BuildLineBreak});
  engine.RegisterTemplate({"BreakLine", BuildBreakLine});
  engine.RegisterTemplate({"BreakTarget", BuildBreakTarget});
}
