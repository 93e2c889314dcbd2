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

// The bounds of what a stage may say. A number outside them would put a gimmick where no player
// can see it, or hand physics values it cannot work with.
struct StageLimits {
  static constexpr int kMinLevel = 1;
  static constexpr int kMaxLevel = 100;
  // A stage is built within one frame: ten times what any shipped stage holds is still quick.
  static constexpr std::size_t kMaxEntries = 200;
  // Positions relative to the stage group's origin: a few view widths across, within the group's
  // own 20 units of height, and not far in front of or behind the course.
  static constexpr float kMaxAbsX = 10;
  static constexpr float kMinY = 0;
  static constexpr float kMaxY = 20;
  static constexpr float kMaxAbsZ = 10;
};

// One authored stage: a difficulty level (from 1) and its gimmicks in build order.
class StageData {
 public:
  // Reads a stage asset; throws naming the file and the entry at fault. Checks the shape and the
  // numbers of the stage itself, not its gimmicks' parameter lists (see AllStageData::Load).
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
  // Loads the index asset and every stage asset in its folder. Never fails: an index that cannot be
  // read gives no stages, and a stage that cannot be read or whose gimmicks would refuse their
  // entries is left out; each with one error line naming the file, the entry and the value.
  static std::shared_ptr<AllStageData> Load(const std::string& resourcePath);
  // The stage folder that an index names: the default when it names none; throws naming `file`
  // when the entry is not a text or leads outside the assets folder.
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
  // Weights are relative, so any size would do; a bound keeps their running sums finite.
  static constexpr float kMaxWeight = 1000;
  // Throws naming the file and the row for a shape it cannot read. A weight that is not a number
  // from 0 to kMaxWeight is read as 0, with one error line naming it.
  static std::shared_ptr<LevelPercentageData> FromJson(const nlohmann::json& json, const std::string& assetPath);
  // The asset at `assetPath`; null, with one error line, when it is missing or cannot be read.
  static std::shared_ptr<LevelPercentageData> Load();
  // Throws on an empty list.
  const std::vector<float>& GetLevelPercentage(int stage_num) const;

  std::vector<LevelData> LevelPercentageList;
  std::string file;  // where it was read from, for error lines
};

