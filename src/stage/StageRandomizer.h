#pragma once

#include <memory>

#include "stage/StageData.h"

// Chooses the stage for a stage number: a level weighted by that number's row, then one of the
// level's stages with equal chances.
class StageRandomizer {
 public:
  static constexpr const char* allStageDataPath = "Data/AllStageData";

  // Loads the stage index (never failing: see AllStageData::Load) and leaves out of the rows every
  // level that has no stage, naming each in an error line.
  explicit StageRandomizer(std::shared_ptr<const LevelPercentageData> levelPercentageData);

  // Throws for missing weights, an empty row, or a drawn level without stages.
  const StageData& GetStageDataByPercentage(int stage_num) const;
  // False when no stage could be loaded: the course is then built of empty groups.
  bool HasStages() const;
  // The level a draw picks from a row: the first running sum at or above it, counted from 1.
  static int LevelForDraw(const std::vector<float>& row, float draw);

  std::shared_ptr<AllStageData> allStageData;  // never null
  std::shared_ptr<const LevelPercentageData> levelPercentageData;
};
