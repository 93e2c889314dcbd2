/*
 * Turns image and text widgets into draw items for a UI batch. Both take their colour from one
 * product of three colours, which also decides whether a press can hit them, so a graphic faded to
 * nothing is neither drawn nor pressed.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace platform {

Color Graphic::DrawnColor() const {
  Color c = color * tint * stateTint;
  c.a = std::clamp(c.a, 0.0f, 1.0f);
  return c;
}

bool Graphic::Raycast(Vec2 canvas) const { return DrawnColor().a > 0 && Widget::Raycast(canvas); }

void Image::Emit(UIBatch& batch) const {
  const Color c = DrawnColor();
  if (c.a <= 0) return;
  const CanvasRect r = rect();
  if (r.w <= 0 || r.h <= 0) return;
  batch.AddShape({&shape, r.Center(), {r.w, r.h}, 0, c});
}

void Text::Emit(UIBatch& batch) const {
  const Color c = DrawnColor();
  if (c.a <= 0 || text.empty()) return;
  const CanvasRect r = rect();
  const int column = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(alignment) / 3;     // 0 upper, 1 middle, 2 lower
  TextItem& item = batch.AddText();
  item.text = text;
  // Anchor and pivot share their fractions, so the label's own edge or corner meets that of the
  // rect. LowerRight is 8: column 2, row 2, giving the point (x + w, y) and pivot {1, 0}.
  item.anchor = {r.x + r.w * 0.5f * static_cast<float>(column), r.y + r.h * (1.0f - 0.5f * static_cast<float>(row))};
  item.pivot = {0.5f * static_cast<float>(column), 1.0f - 0.5f * static_cast<float>(row)};
  item.size = fontSize;
  item.color = c;
  item.maxWidth = wrap ? r.w : 0;
  item.fitWidth = wrap ? 0 : r.w;
  item.align = column;
  item.bold = bold;
  item.outline = legibleRim ? std::max(outline, kLegibleOutline) : outline;
  item.outlineColor = legibleRim ? outlineColor.WithAlpha(1) : outlineColor;
  item.underlineBegin = underlineBegin;
  item.underlineEnd = underlineEnd;
}

}  // namespace platform
