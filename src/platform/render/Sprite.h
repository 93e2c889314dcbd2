#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/StepPose.h"

namespace platform {

// What a sprite draws inside its rectangle: a vector shape or a picture file.
struct Shape {
  enum class Kind { Rect, RoundedRect, Circle, Polygon, Picture };
  Kind kind = Kind::Rect;
  float cornerRadius = 0;      // RoundedRect: radius as a fraction of the shorter side
  std::vector<Vec2> points;    // Polygon: convex outline inside the unit box (-0.5..0.5)
  std::string picture;         // Picture: resource path under the assets folder
  // Picture: the bytes of an encoded image (a PNG) held in memory instead of a file, which then
  // stays as it was whatever happens to the file it came from; `picture` names it, and a new
  // name must go with new bytes.
  std::shared_ptr<const std::string> encoded;

  static Shape Rect() { return {}; }
  static Shape Circle() { return Make(Kind::Circle); }
  static Shape Rounded(float radius) {
    Shape s = Make(Kind::RoundedRect);
    s.cornerRadius = radius;
    return s;
  }
  static Shape Polygon(std::vector<Vec2> outline) {
    Shape s = Make(Kind::Polygon);
    s.points = std::move(outline);
    return s;
  }
  static Shape Picture(std::string path) {
    Shape s = Make(Kind::Picture);
    s.picture = std::move(path);
    return s;
  }
  static Shape EncodedPicture(std::string name, std::shared_ptr<const std::string> bytes) {
    Shape s = Picture(std::move(name));
    s.encoded = std::move(bytes);
    return s;
  }

 private:
  static Shape Make(Kind kind) {
    Shape s;
    s.kind = kind;
    return s;
  }
};

// Draws a shape in the world, centred on its object, at `size` world units before the object's
// scale. Lower sortingOrder draws first; ties draw in creation order.
class SpriteRenderer : public Component {
 public:
  SpriteRenderer() = default;
  SpriteRenderer(Shape shape, Vec2 size, Color color, int sortingOrder = 0)
      : shape(std::move(shape)), size(size), color(color), sortingOrder(sortingOrder) {}

  Shape shape;
  Vec2 size{1, 1};
  Color color{};
  int sortingOrder = 0;
  // A band of `edgeColor` along the inside of the outline, `edgeWidth` world units wide (0 or a
  // transparent colour: none). Inside, so the drawn outline stays where the collider is.
  Color edgeColor{0, 0, 0, 0};
  float edgeWidth = 0;
  // Kept by the renderer.
  StepPose stepPose;

  // The drawn size in world units: size times the object's scale.
  Vec2 drawnSize() const;
  // The world-space box around what is drawn.
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform
