#pragma once

#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace platform {
class Camera;
class GameObject;
}  // namespace platform

// A barrier of two walls with a gap `width` wide between them, sliding left and right across the
// view and turning at bounds set in percent of the view's edges.
class MoveHole : public StageGimmick {
 public:
  bool isRightMove = false;      // the current direction; the parameter gives it at the start
  float width = 0;               // of the gap
  float sizeX = 0;               // carried along for the stage data only
  float sizeY = 0;               // drawn height of the walls
  float speed = 0;               // units per second
  float moveWidthPercent = 0;    // where it turns, in percent of the view edges' x
  platform::Ref<platform::GameObject> wall_left, wall_right;  // set by the template
  platform::Ref<platform::Camera> cameraComponent;
  float viewportRight = 0;
  float viewportLeft = 0;
  float left_half_width = 0;
  float right_half_width = 0;
  platform::Vec2 normalVec{1, 0};

  void Init(const std::vector<std::string>& paramList) override;
  void InitLooks() override;
  std::vector<std::string> GetInitData() const override;

  void Start() override;
  void FixedUpdate() override;

 private:
  float authoredWallWidth_ = 0;  // wall_left's width as authored, read at the first InitLooks
};
