#pragma once

// presentation/: sound players (SoundPlayer, SEPlayer, BGMPlayer, SoundList), effects
// (EffectPlayer, EffectList, FloatingLabel), the colour scheme (ColorManager, this file;
// BackdropTint), vibration (VibrationPlayer), and RunFeedback, which plays them as a run
// announces its flaps, deaths and line passes.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/ui/Graphic.h"

// What follows from a background colour: the colour of the interface's texts and images, its
// opposite for a second group of graphics, and the obstacles' colour.
struct ColorScheme {
  platform::Color uiColor;
  platform::Color antiColor;
  platform::Color gimmickColor;
  // What keeps the scheme legible where its own colours are too close to the background: an edge
  // on every obstacle in black or white, whichever stands out more from the background, and an
  // opaque rim in the opposite colour round the interface's texts.
  bool gimmickEdge = false;
  platform::Color edgeColor{0, 0, 0, 1};
  bool textRim = false;
};
// A background value below 0.8 is dark: white interface, black opposite; 0.8 and up is light.
// The obstacles take the opposite hue at full saturation, darker as the background is brighter:
// HSV(frac(H + 0.5), 1, 1.6 - V), alpha 1, channels not limited to 1.
// The edge comes when the obstacles' contrast with the background is below kGraphicContrast, the
// rim when the texts' is below kTextContrast; `highContrast` asks for both always.
ColorScheme SchemeForBackground(platform::Color back, bool highContrast = false);

// WCAG 2.1: relative luminance of a colour (channels limited to 0..1, alpha ignored), and the
// contrast ratio of two colours, 1 to 21, whichever order they come in.
float RelativeLuminance(platform::Color c);
float ContrastRatio(platform::Color a, platform::Color b);
inline constexpr float kGraphicContrast = 3.0f;
inline constexpr float kTextContrast = 4.5f;
// Width of an obstacle's edge, in world units.
inline constexpr float kGimmickEdgeWidth = 0.045f;

class ColorSchemeSeed;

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
  // Cards in the background colour itself, under texts in the interface colour: whatever moves
  // behind such a card, its texts keep the scheme's contrast with the background.
  std::vector<platform::Ref<platform::Image>> UIImagesBackColor;
  platform::Color gimmickColor{1, 1, 1, 1};
  // The simulation's draws of the background, which must have started before this manager; set in
  // the scene. Without one (a scene of its own) the manager draws the three numbers itself.
  platform::Ref<ColorSchemeSeed> seed;

  // Applies the whole scheme for this background: the main camera's background colour and
  // backImage, then red, green and blue (never alpha) of the interface graphics, then the obstacle
  // colour used from the next recolouring on. A text's outline takes the other colour of the two.
  void AdjustColorByBackColor(platform::Color back_color);

  // The player's "high contrast" choice: every obstacle edge and text rim drawn, whatever the
  // scheme. It belongs to the program, not to a scene; a change shows from the next frame on. On
  // when the stored setting (or this run's override of it) says so, or when set here.
  static bool HighContrast();
  static void SetHighContrast(bool on) { highContrast_ = on; }

  // The background of HSV as the seed drew them: H, then S (times 0.7), then V (0.7 to 1) from the
  // shared generator.
  void Start() override;
  // Recolours the obstacles through the tag index, never a walk of the whole scene.
  void Update() override;

  const ColorScheme& scheme() const { return scheme_; }

 private:
  void ApplyTextRims();
  static inline bool highContrast_ = false;
  ColorScheme scheme_;
  platform::Color back_{1, 1, 1, 1};
  bool appliedHighContrast_ = false;
};
