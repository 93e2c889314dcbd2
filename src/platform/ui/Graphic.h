#pragma once

#include <string>

#include "platform/render/DrawList.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Widget.h"

namespace platform {

class UIBatch;

// A widget that draws: an image or a text label. Drawn by the UI canvas above it, in hierarchy
// order (children over their parents, later siblings over earlier ones). Graphics do not take
// presses unless raycastTarget is set (a button sets it on its own graphic).
class Graphic : public Widget {
 public:
  Graphic() { raycastTarget = false; }

  // The colour that colour schemes and fades change (a fade changes only alpha, a scheme only
  // red, green and blue).
  Color color{1, 1, 1, 1};
  // Multiplied in when drawn: for authored translucency and pulsing, apart from `color`.
  Color tint{1, 1, 1, 1};
  // Multiplied in as well; set by the button or field above for its pressed and disabled looks.
  Color stateTint{1, 1, 1, 1};

  Color DrawnColor() const;
  // Also needs something visible: a fully transparent graphic takes no press.
  bool Raycast(Vec2 canvas) const override;
  virtual void Emit(UIBatch& batch) const = 0;
};

// A flat colour (a rectangle, rounded rectangle or circle) or a picture, filling the rect.
class Image : public Graphic {
 public:
  Image() = default;
  explicit Image(Color c, Shape s = Shape::Rect()) : shape(std::move(s)) { color = c; }

  Shape shape;
  // A picture by resource path under the assets folder; a broken one is reported once and drawn
  // as nothing.
  void setPicture(std::string path) { shape = Shape::Picture(std::move(path)); }
  const std::string& picture() const { return shape.picture; }

  void Emit(UIBatch& batch) const override;
};

// Where a text label sits in its rect.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// A text label, drawn with the system's Japanese-capable font at the window's real pixel size.
class Text : public Graphic {
 public:
  Text() = default;
  Text(std::string t, float size, Color c = {1, 1, 1, 1}, TextAnchor a = TextAnchor::MiddleCenter)
      : text(std::move(t)), fontSize(size), alignment(a) {
    color = c;
  }

  std::string text;  // UTF-8
  float fontSize = 64;  // em size in reference units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  // Breaks lines at the rect's width (and at '\n'); otherwise one line that shrinks to fit.
  bool wrap = false;
  bool bold = false;
  // A rim around the glyphs that keeps the text readable on any background (0: none).
  float outline = 0;
  Color outlineColor{0, 0, 0, 0.4f};
  // For a colour that does not stand out from what lies behind: the rim is then drawn opaque and
  // at least kLegibleOutline wide, whatever its own width and alpha.
  bool legibleRim = false;
  static constexpr float kLegibleOutline = 6;
  // Byte range of `text` drawn underlined (an IME composition); empty when begin >= end.
  std::size_t underlineBegin = 0, underlineEnd = 0;

  void Emit(UIBatch& batch) const override;
};

}  // namespace platform
