/*
 * Works out where a widget lies on the canvas, whether a point hits it and in which layer it sits.
 * Rectangles are not stored: each call starts again from the nearest ancestor widget, so a moved
 * parent takes effect at once. A widget is registered with the event system from OnEnable until
 * OnDisable.
 */
#include "platform/ui/Widget.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"

namespace platform {

CanvasRect CanvasRect::Intersect(const CanvasRect& o) const {
  const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

CanvasRect Widget::rect() const {
  CanvasRect parent{0, 0, kCanvasWidth, kCanvasHeight};
  for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
    if (const auto* w = p->GetComponent<Widget>()) {
      parent = w->rect();
      break;
    }
  }
  const float ax0 = parent.x + anchorMin.x * parent.w, ax1 = parent.x + anchorMax.x * parent.w;
  const float ay0 = parent.y + anchorMin.y * parent.h, ay1 = parent.y + anchorMax.y * parent.h;
  const float w = (ax1 - ax0) + sizeDelta.x, h = (ay1 - ay0) + sizeDelta.y;
  // Places the pivot point first, then the box around it: with anchors and pivot at 0.5 on the
  // 1080-wide canvas and a width of 100, px is 540 and x is 490.
  const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
  const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

bool Widget::Raycast(Vec2 canvas) const {
  if (!raycastTarget || !rect().Contains(canvas)) return false;
  for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
    const auto* w = p->GetComponent<Widget>();
    if (w && w->ClipsChildren() && !w->rect().Contains(canvas)) return false;
  }
  return true;
}

int Widget::EffectiveLayer() const {
  for (const GameObject* o = &gameObject(); o; o = o->parent()) {
    // The nearest canvas, which may be on the widget's own object, ends the search; canvases
    // further up add nothing.
    if (const auto* c = o->GetComponent<Canvas>()) return layer + c->sortingOrder;
  }
  return layer;
}

void Widget::OnEnable() {
  Engine& engine = Engine::Current();
  engine.events().Attach(engine);
  engine.events().Add(this);
}

void Widget::OnDisable() { Engine::Current().events().Remove(this); }

}  // namespace platform
