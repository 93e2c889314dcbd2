#pragma once

#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"


// A single block sliding left and right across the view, turning at bounds set in percent of the
// view's edges. The bounds are tested against its centre, not its edges.
class MoveWall : public SlidingGimmick {
 public:
  float sizeX = 0;  // drawn width of the block
  float sizeY = 0;  // drawn height of the block

  void Init(const std::vector<std::string>& paramList) override;
  void InitLooks() override;
  std::vector<std::string> GetInitData() const override;
  std::vector<gimmick_params::FieldDescription> DescribeFields() const override;

 protected:
  std::string_view kindName() const override { return "MoveWall"; }
};
