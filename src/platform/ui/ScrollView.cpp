/*
 * Moves a content object up and down behind a viewport. Wheel, drag and flick all change one
 * offset, which ScrollTo clamps and ApplyContent writes into the content widget's position. Drag
 * events scroll at once and also add up their movement; Update turns that sum into a speed, which
 * carries the content on after the drag ends.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"

namespace platform {

ScrollView& ScrollView::Create(Scene& scene, std::string name, GameObject* parent) {
  GameObject& view = scene.CreateObject(std::move(name), parent);
  auto& scroll = view.AddComponent<ScrollView>();
  GameObject& content = scene.CreateObject("Content", &view);
  auto& w = content.AddComponent<Widget>();
  w.raycastTarget = false;
  content.AddComponent<VerticalLayout>();
  scroll.content = Ref<GameObject>(&content);
  return scroll;
}

float ScrollView::MaxScroll() const {
  const GameObject* c = content.Get();
  const auto* w = c ? c->GetComponent<Widget>() : nullptr;
  if (!w) return 0;
  // ApplyContent gives both anchors the same y, so sizeDelta.y is the content's whole height.
  // Content shorter than the viewport gives 0.
  return std::max(0.0f, w->sizeDelta.y - rect().h);
}

void ScrollView::ScrollTo(float position) {
  scroll_ = std::clamp(position, 0.0f, MaxScroll());
  ApplyContent();
}

void ScrollView::ApplyContent() {
  GameObject* c = content.Get();
  auto* w = c ? c->GetComponent<Widget>() : nullptr;
  if (!w) return;
  w->anchorMin = {0, 1};
  w->anchorMax = {1, 1};
  w->pivot = {0.5f, 1};
  w->sizeDelta.x = 0;
  w->anchoredPosition = {0, scroll_};
}

void ScrollView::Update() {
  if (GameObject* c = content.Get()) {
    if (auto* layout = c->GetComponent<VerticalLayout>()) layout->Apply();
  }
  // Interface motion runs on real time: it must not freeze while the game is paused.
  const float dt = Time::unscaledDeltaTime();
  if (dragging_) {
    // Goes 60% of the way to this frame's speed, which evens out jitter: 30 units in 0.02 s is
    // 1500 units/s, so from rest the speed becomes 900.
    if (dt > 0) velocity_ += (frameDrag_ / dt - velocity_) * 0.6f;
    frameDrag_ = 0;
  } else if (velocity_ != 0 && dt > 0) {
    scroll_ += velocity_ * dt;
    // Raising to dt makes the slowdown independent of frame rate: at 0.1, 1000 units/s is down to
    // 100 after one second.
    velocity_ *= std::pow(decelerationRate, dt);
    if (std::abs(velocity_) < 1 || scroll_ <= 0 || scroll_ >= MaxScroll()) velocity_ = 0;
  }
  ScrollTo(scroll_);
}

void ScrollView::OnPointerDown(const PointerEvent&) { velocity_ = 0; }

void ScrollView::OnBeginDrag(const PointerEvent&) {
  dragging_ = true;
  velocity_ = 0;
  frameDrag_ = 0;
}

void ScrollView::OnDrag(const PointerEvent& event) {
  // The content follows the finger: moving up shows what lies further down.
  ScrollTo(scroll_ + event.delta.y);
  frameDrag_ += event.delta.y;
}

void ScrollView::OnEndDrag(const PointerEvent&) { dragging_ = false; }

void ScrollView::OnScroll(float amount) {
  velocity_ = 0;
  ScrollTo(scroll_ - amount * wheelStep);
}

}  // namespace platform
