#include "platform/ui/Widget.h"

#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/ui/EventSystem.h"

namespace platform {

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
  const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
  const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

void Widget::OnEnable() { Engine::Current().events().Add(this); }
void Widget::OnDisable() { Engine::Current().events().Remove(this); }

Widget* EventSystem::HitTest(Vec2 canvas) const {
  Widget* best = nullptr;
  for (Widget* w : widgets_) {
    if (!w->raycastTarget || w->gameObject().isRemoved() || !w->rect().Contains(canvas)) continue;
    if (!best || w->layer > best->layer || (w->layer == best->layer && w->order() > best->order())) best = w;
  }
  return best;
}

GameObject* EventSystem::PointerDown(Vec2 viewport, int pointer) {
  const PointerEvent event{viewport, {viewport.x * kCanvasWidth, viewport.y * kCanvasHeight}, pointer, false};
  Widget* hit = HitTest(event.canvas);
  if (!hit) return nullptr;
  GameObject& target = hit->gameObject();
  Send(target, event);
  return &target;
}

void EventSystem::KeyTap() {
  const PointerEvent event{{0.5f, 0.5f}, {kCanvasWidth * 0.5f, kCanvasHeight * 0.5f}, 0, true};
  const std::vector<Widget*> snapshot = widgets_;
  for (Widget* w : snapshot) {
    if (w->receivesKeyTaps && !w->gameObject().isRemoved()) Send(w->gameObject(), event);
  }
}

void EventSystem::Send(GameObject& target, const PointerEvent& event) {
  std::vector<Component*> comps;
  for (const auto& c : target.components()) comps.push_back(c.get());
  for (Component* c : comps) {
    auto* handler = dynamic_cast<PointerDownHandler*>(c);
    if (!handler || !c->isActiveAndEnabled()) continue;
    Scene::Guard(*c, "OnPointerDown", [&] { handler->OnPointerDown(event); });
  }
}

}  // namespace platform
