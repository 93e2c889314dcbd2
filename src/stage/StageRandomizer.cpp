#include "stage/StageRandomizer.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace {

// The rows with every weight of a level that has no stage counted as 0, each named in one error
// line: such a level would otherwise fail the build of every group that draws it.
std::shared_ptr<const LevelPercentageData> OnlyDrawable(std::shared_ptr<const LevelPercentageData> levels,
                                                         const AllStageData& stages) {
  std::shared_ptr<LevelPercentageData> mended;
  for (std::size_t r = 0; r < levels->LevelPercentageList.size(); ++r) {
    const std::vector<float>& row = levels->LevelPercentageList[r].percentageList;
    for (std::size_t k = 0; k < row.size(); ++k) {
      const int level = static_cast<int>(k) + 1;
      if (!(row[k] > 0) || stages.allStageDictionary.contains(level)) continue;
      if (!mended) mended = std::make_shared<LevelPercentageData>(*levels);
      mended->LevelPercentageList[r].percentageList[k] = 0;
      platform::Log::Error(levels->file + ": LevelPercentageList[" + std::to_string(r) + "]: can draw level " +
                           std::to_string(level) + ", which has no stage; it counts as 0");
    }
  }
  return mended ? mended : levels;
}

}  // namespace

StageRandomizer::StageRandomizer(std::shared_ptr<const LevelPercentageData> levels)
    : levelPercentageData(std::move(levels)) {
  allStageData = AllStageData::Load(allStageDataPath);
  // With no stage at all the load has said so already, and every group is built empty.
  if (allStageData->allStageDictionary.empty()) return;
  if (!allStageData->allStageDictionary.contains(1)) {
    platform::Log::Error(allStageData->stageDataDirectoryPath +
                         ": no stage of level 1, which a draw of 0 picks in any row");
  }
  if (levelPercentageData) levelPercentageData = OnlyDrawable(levelPercentageData, *allStageData);
}

bool StageRandomizer::HasStages() const { return !allStageData->allStageDictionary.empty(); }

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
  const std::vector<StageData>& stages = allStageData->GetStageLevelList(level);
  return stages[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(stages.size())))];
}
