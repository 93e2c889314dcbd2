#include "stage/StageData.h"

#include <stdexcept>

#include "platform/engine/Engine.h"

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

platform::Vec3 ReadVector(const nlohmann::json& v, const std::string& where) {
  if (!v.is_array() || v.size() < 2 || v.size() > 3) Fail(where, "position must be [x, y] or [x, y, z]");
  for (const auto& c : v) {
    if (!c.is_number()) Fail(where, "position holds a non-number");
  }
  return {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : 0.0f};
}

}  // namespace

std::string EntryLabel(std::size_t index, const std::string& gimmickName) {
  return "gimmickDataArray[" + std::to_string(index) + "] (" + gimmickName + ")";
}

StageData StageData::FromJson(const nlohmann::json& json, const std::string& assetPath) {
  StageData stage;
  stage.assetPath = assetPath;
  if (!json.is_object()) Fail(assetPath, "a stage must be a JSON object");
  if (!json.contains("level") || !json["level"].is_number_integer()) Fail(assetPath, "\"level\" must be a whole number");
  stage.level = json["level"].get<int>();
  const auto it = json.find("gimmickDataArray");
  if (it == json.end()) return stage;
  if (!it->is_array()) Fail(assetPath, "\"gimmickDataArray\" must be an array");
  for (std::size_t i = 0; i < it->size(); ++i) {
    const auto& e = (*it)[i];
    const std::string where = assetPath + ": gimmickDataArray[" + std::to_string(i) + "]";
    if (!e.is_object() || !e.contains("gimmickName") || !e["gimmickName"].is_string()) {
      Fail(where, "needs a \"gimmickName\" text");
    }
    const platform::Vec3 position = e.contains("position") ? ReadVector(e["position"], where) : platform::Vec3{};
    std::vector<std::string> initData;
    if (e.contains("initData")) {
      if (!e["initData"].is_array()) Fail(where, "\"initData\" must be an array of texts");
      for (const auto& p : e["initData"]) {
        if (!p.is_string()) Fail(where, "\"initData\" must be an array of texts");
        initData.push_back(p.get<std::string>());
      }
    }
    stage.gimmickDataArray.emplace_back(e["gimmickName"].get<std::string>(), position, std::move(initData));
  }
  return stage;
}

std::shared_ptr<AllStageData> AllStageData::Load(const std::string& resourcePath) {
  platform::AssetStore& assets = *platform::Engine::Current().services().assets;
  if (!assets.Exists(resourcePath)) return nullptr;
  const nlohmann::json& json = assets.Load(resourcePath);
  auto all = std::make_shared<AllStageData>();
  all->stageDataDirectoryPath = DirectoryOf(json, assets.FileOf(resourcePath));
  for (const std::string& path : assets.List(all->stageDataDirectoryPath)) {
    StageData stage = StageData::FromJson(assets.Load(path), assets.FileOf(path));
    all->allStageDictionary[stage.Level()].push_back(std::move(stage));
  }
  return all;
}

std::string AllStageData::DirectoryOf(const nlohmann::json& index, const std::string& file) {
  if (!index.is_object() || !index.contains("stageDataDirectoryPath")) return AllStageData{}.stageDataDirectoryPath;
  if (!index["stageDataDirectoryPath"].is_string()) Fail(file, "\"stageDataDirectoryPath\" must be a text");
  return index["stageDataDirectoryPath"].get<std::string>();
}

const std::vector<StageData>& AllStageData::GetStageLevelList(int level) const {
  auto it = allStageDictionary.find(level);
  if (it == allStageDictionary.end()) {
    throw std::out_of_range("no stage of level " + std::to_string(level) + " in " + stageDataDirectoryPath);
  }
  return it->second;
}

std::shared_ptr<LevelPercentageData> LevelPercentageData::FromJson(const nlohmann::json& json,
                                                                   const std::string& assetPath) {
  auto data = std::make_shared<LevelPercentageData>();
  if (!json.is_object() || !json.contains("LevelPercentageList") || !json["LevelPercentageList"].is_array()) {
    Fail(assetPath, "needs a \"LevelPercentageList\" array");
  }
  const auto& rows = json["LevelPercentageList"];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string where = assetPath + ": LevelPercentageList[" + std::to_string(i) + "]";
    const auto& row = rows[i];
    if (!row.is_object() || !row.contains("percentageList") || !row["percentageList"].is_array()) {
      Fail(where, "needs a \"percentageList\" array");
    }
    LevelData level;
    for (const auto& w : row["percentageList"]) {
      if (!w.is_number()) Fail(where, "weights must be numbers");
      level.percentageList.push_back(w.get<float>());
    }
    data->LevelPercentageList.push_back(std::move(level));
  }
  return data;
}

const std::vector<float>& LevelPercentageData::GetLevelPercentage(int stage_num) const {
  const int n = static_cast<int>(LevelPercentageList.size());
  const int row = stage_num > n ? n : stage_num;
  if (row < 1) throw std::out_of_range("no weight row for stage " + std::to_string(stage_num));
  return LevelPercentageList[static_cast<std::size_t>(row - 1)].percentageList;
}

