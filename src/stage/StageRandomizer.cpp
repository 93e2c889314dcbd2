#include "stage/StageRandomizer.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Random.h"

StageRandomizer::StageRandomizer(std::shared_ptr<const LevelPercentageData> levels)
    : levelPercentageData(std::move(levels)) {
  allStageData = AllStageData::Load(allStageDataPath);
}

int StageRandomizer::LevelForDraw(const std::vector<float>& row, float draw) {
  float total = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    total += row[i];
    if (total >= draw) return static_cast<int>(i) + 1;
  }
  throw std::out_of_range("the weight row has no level for the draw");
}

const StageData& StageRandomizer::GetStageDataByPercentage(int stage_num) const {
  if (!levelPercentageData) throw std::runtime_error("no level weights are set");
  const std::vector<float>& row = levelPercentageData->GetLevelPercentage(stage_num);
  float sum = 0;
  for (float w : row) sum += w;
  const int level = LevelForDraw(row, platform::Random::Range(0.0f, sum));
  platform::Log::Info("選ばれたのはレベル" + std::to_string(level));
  if (!allStageData) throw std::runtime_error(std::string("the stage index ") + allStageDataPath + " is missing");
  const std::vector<StageData>& stages = allStageData->GetStageLevelList(level);
  return stages[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(stages.size())))];
}
