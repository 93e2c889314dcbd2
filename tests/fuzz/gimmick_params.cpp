// A gimmick's parameter list. The input is lines of text: a template name, then its parameters,
// one per line. They become the one entry of a stage, which goes through the stage load; an entry
// the load keeps is built and played, and must then build and stay finite.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "platform/services/AssetStore.h"
#include "stage/StageRandomizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::AssetStore& assets = fuzz::Assets();
  static const bool once = (assets.Put(StageRandomizer::allStageDataPath, R"({"stageDataDirectoryPath": "Fuzz"})"), true);
  (void)once;
  const std::string text = fuzz::Text(data, size);
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  nlohmann::json entry = {{"gimmickName", lines.front()}, {"position", {0, 10, 0}}};
  lines.erase(lines.begin());
  entry["initData"] = lines;
  const nlohmann::json stage = {{"level", 1}, {"gimmickDataArray", nlohmann::json::array({entry})}};
  // Bytes that are not UTF-8 cannot be written in a JSON file either: they become U+FFFD.
  assets.Put("Fuzz/Stage", stage.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  const auto all = AllStageData::Load(StageRandomizer::allStageDataPath);
  for (const auto& [level, stages] : all->allStageDictionary) {
    for (const StageData& kept : stages) fuzz::BuildAndRun(kept, 60);
  }
  return 0;
}
