// The level weights: the input's rows decide which level each stage group is drawn from, through
// enough groups to pass the last row.
#include "FuzzHost.h"
#include "platform/services/AssetStore.h"
#include "stage/StageData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Assets().Put(LevelPercentageData::assetPath, fuzz::Text(data, size));
  fuzz::PlayCourse(18);
  return 0;
}
