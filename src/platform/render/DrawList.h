#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Sprite.h"

namespace platform {

// One thing to draw. World items are in world units; screen items are on the reference canvas
// (1080 x 1920, origin bottom-left, y up), drawn over the world at the window's real pixel size.
struct DrawItem {
  const Shape* shape = nullptr;
  Vec2 center;
  Vec2 size;
  float rotation = 0;  // degrees, counter-clockwise
  Color color;
  // An inner band along the outline (world items only; see SpriteRenderer).
  Color edgeColor{0, 0, 0, 0};
  float edgeWidth = 0;
};

struct TextItem {
  std::string text;  // UTF-8; '\n' breaks a line
  Vec2 anchor;       // reference-canvas point the text is placed at
  Vec2 pivot;        // 0..1 in the text's own box: (0.5, 0.5) centres it on `anchor`
  float size = 64;   // em size in reference units
  Color color;
  float maxWidth = 0;  // wrap width in reference units; 0 = one line
  int align = 1;        // 0 left, 1 centre, 2 right, for wrapped lines
  float fitWidth = 0;   // one line wider than this (reference units) is drawn smaller; 0 = never
  bool bold = false;
  // A rim around every glyph, in reference units (0: none), drawn under the text in its own colour;
  // its alpha is multiplied by the text's.
  float outline = 0;
  Color outlineColor{0, 0, 0, 1};
  // Byte range of `text` drawn underlined (an IME composition); none when begin >= end.
  std::size_t underlineBegin = 0, underlineEnd = 0;

  // One line (or a wrapped block) centred on `at`: what the overlays drawn in code mostly need.
  static TextItem Centred(std::string text, Vec2 at, float size, Color color) {
    TextItem item;
    item.text = std::move(text);
    item.anchor = at;
    item.pivot = {0.5f, 0.5f};
    item.size = size;
    item.color = color;
    return item;
  }
};

// What a frame draws, built by the engine from the scene and handed to the backend.
struct DrawList {
  Color background;
  Vec2 cameraCenter;
  float viewHeight = 10;  // world units from bottom to top of the view
  std::vector<DrawItem> world;
  // Screen layers in order; each is shapes then texts, so text sits on its own panel.
  struct Layer {
    std::vector<DrawItem> shapes;
    std::vector<TextItem> texts;
    int order = 0;  // UI canvases keep the screen list sorted by this
    // With `clip`, only what lies in this reference-canvas box (x, y: bottom-left) is drawn.
    bool clip = false;
    float clipX = 0, clipY = 0, clipW = 0, clipH = 0;
  };
  std::vector<Layer> screen;

  void Clear() {
    world.clear();
    screen.clear();
  }
};

inline constexpr float kCanvasWidth = 1080;
inline constexpr float kCanvasHeight = 1920;

}  // namespace platform
