#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {
struct Template;
}

// One gimmick entry of a stage: which template, where in its group, and its parameter list.
struct GimmickData {
  GimmickData(std::string gimmickName, platform::Vec3 position, std::vector<std::string> initData)
      : gimmickName(std::move(gimmickName)), position(position), initData(std::move(initData)) {}
  std::string gimmickName;
  platform::Vec3 position;
  std::vector<std::string> initData;
};

// How error lines name the entry at `index` of a stage's gimmick list.
std::string EntryLabel(std::size_t index, const std::string& gimmickName);

// One authored stage: a difficulty level (from 1) and its gimmicks in build order.
class StageData {
 public:
  // Reads a stage asset; throws naming the file and the entry at fault.
  static StageData FromJson(const nlohmann::json& json, const std::string& assetPath);

  int Level() const { return level; }
  const std::vector<GimmickData>& GimmickDataArray() const { return gimmickDataArray; }
  void GimmickDataArray(std::vector<GimmickData> entries) { gimmickDataArray = std::move(entries); }

  int level = 1;
  std::vector<GimmickData> gimmickDataArray;
  std::string assetPath;  // where it was read from, for error lines
};

// Every stage of the stage folder, indexed by level; rebuilt on each load.
class AllStageData {
 public:
  // Loads the index asset and every stage asset in its folder; null when the index is missing.
  static std::shared_ptr<AllStageData> Load(const std::string& resourcePath);
  // The stage folder that an index names: the default when it names none; throws naming `file`
  // when the entry is not a text.
  static std::string DirectoryOf(const nlohmann::json& index, const std::string& file);

  // The level's own list; throws for a level that no stage carries.
  const std::vector<StageData>& GetStageLevelList(int level) const;

  std::string stageDataDirectoryPath = "Stages/Main";
  std::map<int, std::vector<StageData>> allStageDictionary;
};

// The weight of each level (element 0 for level 1) at one stage number.
struct LevelData {
  std::vector<float> percentageList;
};

// One weight row per stage number; stages past the last row use the last row.
class LevelPercentageData {
 public:
  static constexpr const char* assetPath = "Data/LevelPercentageData";
  static std::shared_ptr<LevelPercentageData> FromJson(const nlohmann::json& json, const std::string& assetPath);
  // Throws on an empty list.
  const std::vector<float>& GetLevelPercentage(int stage_num) const;

  std::vector<LevelData> LevelPercentageList;
};

