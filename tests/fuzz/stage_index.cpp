// The stage index: the input names the stage folder, which the course then loads and plays from.
#include "FuzzHost.h"
#include "platform/services/AssetStore.h"
#include "stage/StageRandomizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Assets().Put(StageRandomizer::allStageDataPath, fuzz::Text(data, size));
  fuzz::PlayCourse(4);
  return 0;
}
