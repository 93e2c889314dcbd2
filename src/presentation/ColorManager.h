#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/ui/Graphic.h"

// What follows from a background colour: the colour of the interface's texts and images, its
// opposite for a second group of graphics, and the obstacles' colour.
struct ColorScheme {
  platform::Color uiColor;
  platform::Color antiColor;
  platform::Color gimmickColor;
};
// A background value below 0.8 is dark: white interface, black opposite; 0.8 and up is light.
// The obstacles take the opposite hue at full saturation, darker as the background is brighter:
// HSV(frac(H + 0.5), 1, 1.6 - V), alpha 1, channels not limited to 1.
ColorScheme SchemeForBackground(platform::Color back);

// Gives each scene load a colour scheme of its own from a random background colour, and keeps
// every obstacle (every active object tagged "Gimmick") in the obstacle colour, every frame.
class ColorManager : public platform::Component {
 public:
  platform::Ref<platform::Image> backImage;         // optional; the view's own background is always set
  platform::Ref<platform::Image> scoreResultImage;  // takes the opposite colour
  std::vector<platform::Ref<platform::Text>> UITexts;
  std::vector<platform::Ref<platform::Image>> UIImages;
  std::vector<platform::Ref<platform::Text>> UITextsAntiColor;
  std::vector<platform::Ref<platform::Image>> UIImagesAntiColor;
  platform::Color gimmickColor{1, 1, 1, 1};

  // Applies the whole scheme for this background: the main camera's background colour and
  // backImage, then red, green and blue (never alpha) of the interface graphics, then the obstacle
  // colour used from the next recolouring on. A text's outline takes the other colour of the two.
  void AdjustColorByBackColor(platform::Color back_color);

  // Draws H, then S (times 0.7), then V (0.7 to 1) from the shared generator.
  void Start() override;
  // Recolours the obstacles through the tag index, never a walk of the whole scene.
  void Update() override;
};
