#pragma once

#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/Widget.h"

namespace platform {

class Scene;

// A vertical scroll view: a clipping viewport over a content object that lays out its children
// from the top in the order they were added (a VerticalLayout). Scrolled by the mouse wheel, by
// dragging and by a finger's swipe, which carries on and slows down after release. A press on a
// button in the content and a drag turn into a scroll, not a click.
class ScrollView : public Widget, public PointerDownHandler, public DragHandler, public ScrollHandler {
 public:
  ScrollView() { raycastTarget = true; }

  // Makes a scroll view object with its content object under `parent`. Rows go under content().
  static ScrollView& Create(Scene& scene, std::string name, GameObject* parent);

  Ref<GameObject> content;
  float wheelStep = 160;          // canvas units per wheel notch
  float decelerationRate = 0.1f;  // the share of a flick's speed left after one second

  // How far the content is scrolled down from its top, 0..MaxScroll().
  float scrollPosition() const { return scroll_; }
  void ScrollTo(float position);
  float MaxScroll() const;

  bool ClipsChildren() const override { return true; }
  void Update() override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnBeginDrag(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;
  void OnEndDrag(const PointerEvent& event) override;
  void OnScroll(float amount) override;

 private:
  void ApplyContent();
  float scroll_ = 0;
  float velocity_ = 0;
  float frameDrag_ = 0;
  bool dragging_ = false;
};

}  // namespace platform
