// The gimmick list: the input says which templates stage entries may name; the shipped stages are
// then loaded against it and played.
#include "FuzzHost.h"
#include "platform/services/AssetStore.h"
#include "stage/GimmickList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Assets().Put(GimmickList::kPath, fuzz::Text(data, size));
  fuzz::PlayCourse(4);
  return 0;
}
