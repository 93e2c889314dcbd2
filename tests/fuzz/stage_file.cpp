// A stage file: the input is the only stage of the course's stage folder. Whatever the load keeps
// is built and played.
#include "FuzzHost.h"
#include "platform/services/AssetStore.h"
#include "stage/StageRandomizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::AssetStore& assets = fuzz::Assets();
  static const bool once = (assets.Put(StageRandomizer::allStageDataPath, R"({"stageDataDirectoryPath": "Fuzz"})"), true);
  (void)once;
  assets.Put("Fuzz/Stage", fuzz::Text(data, size));
  const auto all = AllStageData::Load(StageRandomizer::allStageDataPath);
  for (const auto& [level, stages] : all->allStageDictionary) {
    for (const StageData& stage : stages) fuzz::BuildAndRun(stage, 30);
  }
  return 0;
}
