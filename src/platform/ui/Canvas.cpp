/*
 * Turns a tree of widgets into ordered screen layers each time the canvas is drawn. A canvas keeps
 * its draw callback registered while enabled; each call walks the object tree depth first,
 * applying layouts, then emitting graphics into the batch, then descending. The batch opens layers
 * lazily, so Begin must come before anything is added.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"

namespace platform {

void UIBatch::Begin(DrawList& list, int order) {
  list_ = &list;
  order_ = order;
  // Finds the first layer of a higher order: with layers of orders 0, 0, 5 and order 0, next_
  // becomes 2, between the second 0 and the 5.
  auto at = std::find_if(list.screen.begin(), list.screen.end(), [order](const DrawList::Layer& l) { return l.order > order; });
  next_ = static_cast<std::size_t>(at - list.screen.begin());
  clips_.clear();
  fresh_ = true;
}

void UIBatch::StartLayer() {
  DrawList::Layer& layer = list_->InsertLayer(next_++);
  layer.order = order_;
  if (!clips_.empty()) {
    const CanvasRect& c = clips_.back();
    layer.clip = true;
    layer.clipX = c.x;
    layer.clipY = c.y;
    layer.clipW = c.w;
    layer.clipH = c.h;
  }
  fresh_ = false;
}

DrawList::Layer& UIBatch::Current() {
  if (fresh_) StartLayer();
  return list_->screen[next_ - 1];
}

void UIBatch::AddShape(const DrawItem& item) {
  if (!fresh_ && !Current().texts.empty()) fresh_ = true;
  Current().shapes.push_back(item);
}

TextItem& UIBatch::AddText() { return list_->AddText(Current()); }

void UIBatch::PushClip(const CanvasRect& r) {
  // Nested clips only shrink: an inner clip cannot reach outside the outer one.
  clips_.push_back(clips_.empty() ? r : clips_.back().Intersect(r));
  fresh_ = true;
}

void UIBatch::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
  fresh_ = true;
}

void Canvas::OnEnable() {
  Widget::OnEnable();
  drawer_ = Engine::Current().AddScreenDrawer([this](DrawList& list) { Draw(list); });
}

void Canvas::OnDisable() {
  Engine::Current().RemoveScreenDrawer(drawer_);
  drawer_ = 0;
  Widget::OnDisable();
}

void Canvas::Draw(DrawList& list) {
  batch_.Begin(list, sortingOrder);
  DrawObject(gameObject(), batch_, true);
}

void Canvas::DrawObject(GameObject& object, UIBatch& batch, bool root) {
  if (!object.activeSelf() || object.isRemoved()) return;
  if (!root && object.GetComponent<Canvas>()) return;
  // Layouts run first, as the children's rects must be placed before they draw.
  for (const auto& c : object.components()) {
    if (auto* layout = dynamic_cast<VerticalLayout*>(c.get()); layout && layout->enabled()) layout->Apply();
  }
  for (const auto& c : object.components()) {
    if (const auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled()) g->Emit(batch);
  }
  const auto* w = object.GetComponent<Widget>();
  const bool clip = w && w->ClipsChildren();
  // Pushed after the object's own graphics, so those are not cut to this rect.
  if (clip) batch.PushClip(w->rect());
  for (GameObject* child : object.children()) DrawObject(*child, batch, false);
  if (clip) batch.PopClip();
}

float VerticalLayout::Apply() {
  auto* self = GetComponent<Widget>();
  float y = paddingTop;
  bool first = true;
  for (GameObject* child : gameObject().children()) {
    if (!child->activeSelf() || child->isRemoved()) continue;
    auto* w = child->GetComponent<Widget>();
    if (!w) continue;
    if (!first) y += spacing;
    first = false;
    w->anchorMin = {0, 1};
    w->anchorMax = {1, 1};
    w->pivot = {0.5f, 1};
    w->sizeDelta.x = -(paddingLeft + paddingRight);
    // Shifts by half the padding difference: left 30 and right 10 give sizeDelta.x -40 and x 10,
    // leaving margins of 30 and 10.
    w->anchoredPosition = {(paddingLeft - paddingRight) * 0.5f, -y};
    y += w->sizeDelta.y;
  }
  y += paddingBottom;
  if (self) self->sizeDelta.y = y;
  return y;
}

}  // namespace platform
