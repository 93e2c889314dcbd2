#pragma once

#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace platform {
class Camera;
}  // namespace platform

// A single block sliding left and right across the view, turning at bounds set in percent of the
// view's edges. The bounds are tested against its centre, not its edges.
class MoveWall : public StageGimmick {
 public:
  bool isRightMove = false;    // the current direction; the parameter gives it at the start
  float sizeX = 0;             // drawn width of the block
  float sizeY = 0;             // drawn height of the block
  float speed = 0;             // units per second
  float moveWidthPercent = 0;  // where it turns, in percent of the view edges' x
  platform::Ref<platform::Camera> cameraComponent;
  float viewportRight = 0;
  float viewportLeft = 0;
  platform::Vec2 normalVec{1, 0};

  void Init(const std::vector<std::string>& paramList) override;
  void InitLooks() override;
  std::vector<std::string> GetInitData() const override;

  void Start() override;
  void FixedUpdate() override;
};
