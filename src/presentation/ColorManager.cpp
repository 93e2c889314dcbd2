/*
 * Turns one background colour into the colours of a whole scene. Start takes the background's HSV
 * from the seed, or draws it when no seed is set, and AdjustColorByBackColor derives the scheme,
 * paints the interface once and remembers the background. Update then repaints the tagged
 * obstacles each frame from the stored scheme, and rebuilds that scheme when the high contrast
 * choice changes.
 */
#include "presentation/ColorManager.h"

#include "platform/services/Settings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Handle.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "sim/ColorSchemeSeed.h"

using platform::Color;

namespace {

const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};

// Tagged parts below a gimmick are left to their own visit from the tag index, so that no sprite
// is painted twice a frame.
void Recolor(platform::GameObject& object, const Color& color, const Color& edge) {
  for (const auto& c : object.components()) {
    if (auto* sprite = dynamic_cast<platform::SpriteRenderer*>(c.get())) {
      sprite->color = color;
      sprite->edgeColor = edge;
      sprite->edgeWidth = kGimmickEdgeWidth;
    }
  }
  for (platform::GameObject* child : object.children()) {
    if (child->activeSelf() && !child->CompareTag("Gimmick")) Recolor(*child, color, edge);
  }
}

// Undoes the sRGB curve, since luminance is a sum of linear light: a channel of 0.5 gives about
// 0.21. Clamping comes first because scheme colours may exceed 1.
float Linear(float channel) {
  const float c = std::clamp(channel, 0.0f, 1.0f);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float RelativeLuminance(Color c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

float ContrastRatio(Color a, Color b) {
  const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // The 0.05 keeps the divisor above zero, and black against white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

ColorScheme SchemeForBackground(Color back, bool highContrast) {
  float h = 0, s = 0, v = 0;
  Color::ToHSV(back, h, s, v);
  ColorScheme scheme;
  const bool dark = v < 0.8f;
  scheme.uiColor = dark ? kWhite : kBlack;
  scheme.antiColor = dark ? kBlack : kWhite;
  // Subtracting the floor wraps the half turn back into 0..1: a hue of 0.7 becomes 1.2, then 0.2.
  const float opposite = h + 0.5f - std::floor(h + 0.5f);
  scheme.gimmickColor = Color::FromHSV(opposite, 1, 1.6f - v);
  // Chosen by measured contrast, not by the value threshold above, so the edge can be black while
  // the interface is white.
  scheme.edgeColor = ContrastRatio(kBlack, back) >= ContrastRatio(kWhite, back) ? kBlack : kWhite;
  scheme.gimmickEdge = highContrast || ContrastRatio(scheme.gimmickColor, back) < kGraphicContrast;
  scheme.textRim = highContrast || ContrastRatio(scheme.uiColor, back) < kTextContrast;
  return scheme;
}

void ColorManager::AdjustColorByBackColor(Color back_color) {
  if (platform::Camera* camera = platform::Camera::Main()) camera->backgroundColor = back_color;
  if (platform::Image* back = backImage.Get()) back->color = back_color;
  back_ = back_color;
  appliedHighContrast_ = HighContrast();
  scheme_ = SchemeForBackground(back_color, appliedHighContrast_);
  const ColorScheme& scheme = scheme_;
  const auto paintTexts = [](const auto& texts, const Color& fill, const Color& rim) {
    for (const auto& ref : texts) {
      if (platform::Text* t = ref.Get()) {
        // Each graphic keeps its own alpha, so a repaint does not undo a fade or a translucent
        // design.
        t->color = fill.WithAlpha(t->color.a);
        t->outlineColor = rim.WithAlpha(t->outlineColor.a);
      }
    }
  };
  const auto paintImages = [](const auto& images, const Color& fill) {
    for (const auto& ref : images) {
      if (platform::Image* i = ref.Get()) i->color = fill.WithAlpha(i->color.a);
    }
  };
  paintTexts(UITexts, scheme.uiColor, scheme.antiColor);
  paintImages(UIImages, scheme.uiColor);
  paintTexts(UITextsAntiColor, scheme.antiColor, scheme.uiColor);
  paintImages(UIImagesAntiColor, scheme.antiColor);
  paintImages(UIImagesBackColor, back_color);
  if (platform::Image* result = scoreResultImage.Get()) result->color = scheme.antiColor.WithAlpha(result->color.a);
  gimmickColor = scheme.gimmickColor;
  ApplyTextRims();
}

// The texts in the interface colour are the ones drawn straight on the background.
void ColorManager::ApplyTextRims() {
  for (const auto& ref : UITexts) {
    if (platform::Text* t = ref.Get()) t->legibleRim = scheme_.textRim;
  }
}

void ColorManager::Start() {
  ColorSchemeSeed::Hsv hsv;
  if (const ColorSchemeSeed* drawnBy = seed.Get()) {
    // Drawing here instead would move every later draw of the course.
    if (!drawnBy->drawn()) platform::FailWiring("ColorManager", "seed", "starts after the colour manager");
    hsv = *drawnBy->drawn();
  } else {
    hsv = ColorSchemeSeed::Draw();
  }
  AdjustColorByBackColor(Color::FromHSV(hsv.h, hsv.s, hsv.v));
}

bool ColorManager::HighContrast() {
  return highContrast_ || platform::Settings::Current(platform::Settings::Toggle::HighContrast);
}

void ColorManager::Update() {
  // The background is unchanged here, so only the edge and rim flags can differ. That is why the
  // interface colours are not painted again.
  if (appliedHighContrast_ != HighContrast()) {
    appliedHighContrast_ = HighContrast();
    scheme_ = SchemeForBackground(back_, appliedHighContrast_);
    ApplyTextRims();
  }
  // Recolor sets the edge width every time, so a zero alpha is what hides an edge that is not
  // wanted.
  const Color edge = scheme_.gimmickEdge ? scheme_.edgeColor : scheme_.edgeColor.WithAlpha(0);
  scene().ForEachWithTag("Gimmick", [&](platform::GameObject& gimmick) { Recolor(gimmick, gimmickColor, edge); });
}
