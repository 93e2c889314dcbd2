#pragma once

#include <vector>

#include "platform/render/DrawList.h"
#include "platform/ui/Widget.h"

namespace platform {

// Adds one canvas's drawing to a frame's list as screen layers: a new layer starts whenever a
// shape follows a text or the clip changes, so that the order of the hierarchy is the order on
// screen. The layers go after every layer of a lower or equal order already in the list.
class UIBatch {
 public:
  void Begin(DrawList& list, int order);
  void AddShape(const DrawItem& item);
  // A text to fill in, in the current layer.
  TextItem& AddText();
  void PushClip(const CanvasRect& r);
  void PopClip();

 private:
  DrawList::Layer& Current();
  void StartLayer();
  DrawList* list_ = nullptr;
  std::size_t next_ = 0;  // where in the list's screen layers the next layer goes
  std::vector<CanvasRect> clips_;
  int order_ = 0;
  // The next item starts a layer. While false there is a layer to add to: each one is started
  // for the item that goes into it, so none is ever empty.
  bool fresh_ = true;
};

// The root of a tree of widgets drawn in screen space over the world, laid out on the 1080 x 1920
// reference canvas. While enabled it draws every active graphic below it each frame; canvases with
// a higher sortingOrder draw (and are pressed) above lower ones. A canvas nested in another draws
// itself, not through its parent.
class Canvas : public Widget {
 public:
  Canvas() {
    raycastTarget = false;
    Stretch();
  }

  int sortingOrder = 0;

  void Draw(DrawList& list);
  void OnEnable() override;
  void OnDisable() override;

 private:
  void DrawObject(GameObject& object, UIBatch& batch, bool root);
  int drawer_ = 0;
  UIBatch batch_;  // kept, so that its clip stack keeps its room from frame to frame
};

// Lays out the children of its object from the top down, in child order (the order they were
// added): each child's widget keeps its height, spans the width less the padding, and the object's
// own height becomes the sum. The content of a scroll view carries one.
class VerticalLayout : public Component {
 public:
  float spacing = 16;
  float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
  // Skips inactive children. Returns the laid-out height.
  float Apply();
};

}  // namespace platform
