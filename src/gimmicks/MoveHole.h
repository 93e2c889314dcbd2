#pragma once

#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace platform {
class GameObject;
}  // namespace platform

// A barrier of two walls with a gap `width` wide between them, sliding left and right across the
// view and turning at bounds set in percent of the view's edges.
class MoveHole : public SlidingGimmick, public WallPairParts {
 public:
  float width = 0;  // of the gap
  float sizeX = 0;  // carried along for the stage data only
  float sizeY = 0;  // drawn height of the walls

  void Init(const std::vector<std::string>& paramList) override;
  void InitLooks() override;
  std::vector<std::string> GetInitData() const override;
  std::vector<gimmick_params::FieldDescription> DescribeFields() const override;

 protected:
  std::string_view kindName() const override { return "MoveHole"; }
};
