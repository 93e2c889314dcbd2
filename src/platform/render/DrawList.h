#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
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
  // Fills this item in place, so that its string keeps the room it has.
  TextItem& SetCentred(std::string_view line, Vec2 at, float size, Color color) {
    text = line;
    anchor = at;
    pivot = {0.5f, 0.5f};
    this->size = size;
    this->color = color;
    return *this;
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

  // A new empty layer at position `at` of `screen` (at most its size). Layers and text items are
  // made from the storage of an earlier frame's wherever there is some, so a frame like the one
  // before it grows nothing: its lists and strings have the room already.
  Layer& InsertLayer(std::size_t at);
  Layer& AddLayer() { return InsertLayer(screen.size()); }
  // A new text item at the end of `layer`'s texts, all fields at their defaults and `text` empty.
  TextItem& AddText(Layer& layer);
  // Empties the list and keeps what it held for the next frame's layers and texts.
  void Clear();

 private:
  // Not part of what a list holds: a copy starts with none.
  struct Kept {
    std::vector<Layer> layers;
    std::vector<TextItem> texts;
    Kept() = default;
    Kept(const Kept&) {}
    Kept& operator=(const Kept&) { return *this; }
    Kept(Kept&&) = default;
    Kept& operator=(Kept&&) = default;
  };
  Kept kept_;
};

inline DrawList::Layer& DrawList::InsertLayer(std::size_t at) {
  Layer layer;
  if (!kept_.layers.empty()) {
    layer.shapes = std::move(kept_.layers.back().shapes);
    layer.texts = std::move(kept_.layers.back().texts);
    kept_.layers.pop_back();
  }
  return *screen.insert(screen.begin() + static_cast<std::ptrdiff_t>(std::min(at, screen.size())), std::move(layer));
}

inline TextItem& DrawList::AddText(Layer& layer) {
  TextItem& item = layer.texts.emplace_back();
  if (!kept_.texts.empty()) {
    item.text = std::move(kept_.texts.back().text);
    item.text.clear();
    kept_.texts.pop_back();
  }
  return item;
}

inline void DrawList::Clear() {
  world.clear();
  // Kept last to first, so that the next frame takes them back in the order this one made them
  // and each string finds the room its text had a frame ago.
  // Bounded, for lists filled straight into `screen` rather than through AddLayer and AddText.
  constexpr std::size_t kMostKept = 256;
  for (auto layer = screen.rbegin(); layer != screen.rend(); ++layer) {
    for (auto text = layer->texts.rbegin(); text != layer->texts.rend() && kept_.texts.size() < kMostKept; ++text) {
      kept_.texts.push_back(std::move(*text));
    }
    layer->shapes.clear();
    layer->texts.clear();
    if (kept_.layers.size() < kMostKept) kept_.layers.push_back(std::move(*layer));
  }
  screen.clear();
}

inline constexpr float kCanvasWidth = 1080;
inline constexpr float kCanvasHeight = 1920;

}  // namespace platform
