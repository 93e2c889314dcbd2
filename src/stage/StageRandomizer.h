#pragma once

#include <memory>

#include "stage/StageData.h"

// Chooses the stage for a stage number: a level weighted by that number's row, then one of the
// level's stages with equal chances.
class StageRandomizer {
 public:
  static constexpr const char* allStageDataPath = "Data/AllStageData";

  explicit StageRandomizer(std::shared_ptr<const LevelPercentageData> levelPercentageData);

  // Throws for an empty row, a drawn level without stages, or a missing stage index.
  const StageData& GetStageDataByPercentage(int stage_num) const;
  // The level a draw picks from a row: the first running sum at or above it, counted from 1.
  static int LevelForDraw(const std::vector<float>& row, float draw);

  std::shared_ptr<AllStageData> allStageData;
  std::shared_ptr<const LevelPercentageData> levelPercentageData;
};
