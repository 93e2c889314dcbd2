#include "presentation/ColorManager.h"

#include <cmath>

#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

using platform::Color;

namespace {

const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};

Color KeepAlpha(Color rgb, float alpha) { return rgb.WithAlpha(alpha); }

void Recolor(platform::GameObject& object, const Color& color) {
  for (const auto& c : object.components()) {
    if (auto* sprite = dynamic_cast<platform::SpriteRenderer*>(c.get())) sprite->color = color;
  }
  for (platform::GameObject* child : object.children()) {
    if (child->activeSelf()) Recolor(*child, color);
  }
}

}  // namespace

ColorScheme SchemeForBackground(Color back) {
  float h = 0, s = 0, v = 0;
  Color::ToHSV(back, h, s, v);
  ColorScheme scheme;
  const bool dark = v < 0.8f;
  scheme.uiColor = dark ? kWhite : kBlack;
  scheme.antiColor = dark ? kBlack : kWhite;
  const float opposite = h + 0.5f - std::floor(h + 0.5f);
  scheme.gimmickColor = Color::FromHSV(opposite, 1, 1.6f - v);
  return scheme;
}

void ColorManager::AdjustColorByBackColor(Color back_color) {
  if (platform::Camera* camera = platform::Camera::main()) camera->backgroundColor = back_color;
  if (platform::Image* back = backImage.Get()) back->color = back_color;
  const ColorScheme scheme = SchemeForBackground(back_color);
  auto paintText = [](platform::Text& t, const Color& fill, const Color& rim) {
    t.color = KeepAlpha(fill, t.color.a);
    t.outlineColor = KeepAlpha(rim, t.outlineColor.a);
  };
  for (const auto& ref : UITexts) {
    if (platform::Text* t = ref.Get()) paintText(*t, scheme.uiColor, scheme.antiColor);
  }
  for (const auto& ref : UIImages) {
    if (platform::Image* i = ref.Get()) i->color = KeepAlpha(scheme.uiColor, i->color.a);
  }
  for (const auto& ref : UITextsAntiColor) {
    if (platform::Text* t = ref.Get()) paintText(*t, scheme.antiColor, scheme.uiColor);
  }
  for (const auto& ref : UIImagesAntiColor) {
    if (platform::Image* i = ref.Get()) i->color = KeepAlpha(scheme.antiColor, i->color.a);
  }
  if (platform::Image* result = scoreResultImage.Get()) result->color = KeepAlpha(scheme.antiColor, result->color.a);
  gimmickColor = scheme.gimmickColor;
}

void ColorManager::Start() {
  const float h = platform::Random::Range(0.0f, 1.0f);
  const float s = platform::Random::Range(0.0f, 1.0f) * 0.7f;
  const float v = platform::Random::Range(0.7f, 1.0f);
  AdjustColorByBackColor(Color::FromHSV(h, s, v));
}

void ColorManager::Update() {
  scene().ForEachWithTag("Gimmick", [this](platform::GameObject& gimmick) { Recolor(gimmick, gimmickColor); });
}
