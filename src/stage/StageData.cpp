/*
 * Turns the JSON of the stage index, the stage files and the level weight table into checked
 * in-memory data. The readers throw with the file and the place at fault in the message; the two
 * Load functions catch that, log it and return what is left. AllStageData::Load takes the folder
 * from the index, parses each file in it, has DecodeManager test every gimmick entry and files the
 * stage under its level. Those tests look gimmicks up among the engine's templates, so the
 * templates have to be registered before the stages are loaded.
 */
#include "stage/StageData.h"

#include <filesystem>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "platform/core/JsonInput.h"
#include "platform/core/Log.h"
#include "stage/DecodeManager.h"
#include "stage/GimmickList.h"

#include "platform/engine/Engine.h"

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

// The classic locale keeps the decimal point a point whatever the global locale is. The stream's
// default of six significant digits applies, so 1e300 reads "1e+300".
std::string Number(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// A JSON number within [lo, hi]; read as a double, so that a value beyond float range is named as
// written instead of as infinity.
float ReadCoordinate(const nlohmann::json& c, const char* axis, double lo, double hi, const std::string& where) {
  if (!c.is_number()) Fail(where, std::string("position ") + axis + " is not a number");
  const double value = c.get<double>();
  // Written as a negated "within" test because NaN fails both comparisons and is refused too;
  // "value < lo || value > hi" would let it through. Both bounds themselves are accepted.
  if (!(value >= lo && value <= hi)) {
    Fail(where, std::string("position ") + axis + " " + Number(value) + " is out of range: from " + Number(lo) +
                    " to " + Number(hi));
  }
  return static_cast<float>(value);
}

platform::Vec3 ReadVector(const nlohmann::json& v, const std::string& where) {
  using L = StageLimits;
  // The braced list below is evaluated left to right, so for [11, 25] the error names x and y is
  // never looked at.
  if (!v.is_array() || v.size() < 2 || v.size() > 3) Fail(where, "position must be [x, y] or [x, y, z]");
  return {ReadCoordinate(v[0], "x", -L::kMaxAbsX, L::kMaxAbsX, where),
          ReadCoordinate(v[1], "y", L::kMinY, L::kMaxY, where),
          v.size() == 3 ? ReadCoordinate(v[2], "z", -L::kMaxAbsZ, L::kMaxAbsZ, where) : 0.0f};
}

}  // namespace

// The index counts from 0, as in the JSON array: the third entry gives "gimmickDataArray[2]
// (SpinBar)".
std::string EntryLabel(std::size_t index, const std::string& gimmickName) {
  return "gimmickDataArray[" + std::to_string(index) + "] (" + gimmickName + ")";
}

StageData StageData::FromJson(const nlohmann::json& json, const std::string& assetPath) {
  StageData stage;
  stage.assetPath = assetPath;
  if (!json.is_object()) Fail(assetPath, "a stage must be a JSON object");
  // The test goes by how the number is written: 3 passes, 3.0 is held as a floating value and is
  // refused.
  if (!json.contains("level") || !json["level"].is_number_integer()) Fail(assetPath, "\"level\" must be a whole number");
  // The parser holds a non-negative integer as unsigned and a negative one as signed, so each is
  // compared in its own 64-bit type. Narrowed first, 4294967297 would arrive as level 1 in a
  // 32-bit int.
  const auto& level = json["level"];
  // Read at full width first: a narrowing read would wrap a huge level into range.
  const bool inRange = level.is_number_unsigned()
                           ? level.get<std::uint64_t>() >= StageLimits::kMinLevel && level.get<std::uint64_t>() <= StageLimits::kMaxLevel
                           : level.get<std::int64_t>() >= StageLimits::kMinLevel && level.get<std::int64_t>() <= StageLimits::kMaxLevel;
  if (!inRange) {
    Fail(assetPath, "\"level\" " + level.dump() + " is out of range: from " + std::to_string(StageLimits::kMinLevel) +
                        " to " + std::to_string(StageLimits::kMaxLevel));
  }
  stage.level = level.get<int>();
  const auto it = json.find("gimmickDataArray");
  // A stage without the array is valid and simply has no gimmicks; an array that is present but
  // null is refused below.
  if (it == json.end()) return stage;
  if (!it->is_array()) Fail(assetPath, "\"gimmickDataArray\" must be an array");
  // Checked before any entry is read, so an oversized list costs no work per entry. 200 entries
  // pass, 201 do not.
  if (it->size() > StageLimits::kMaxEntries) {
    Fail(assetPath, "\"gimmickDataArray\" holds " + std::to_string(it->size()) + " entries: at most " +
                        std::to_string(StageLimits::kMaxEntries));
  }
  for (std::size_t i = 0; i < it->size(); ++i) {
    const auto& e = (*it)[i];
    const std::string where = assetPath + ": gimmickDataArray[" + std::to_string(i) + "]";
    if (!e.is_object() || !e.contains("gimmickName") || !e["gimmickName"].is_string()) {
      Fail(where, "needs a \"gimmickName\" text");
    }
    // Only an absent position falls back to the default vector. One given as null counts as
    // present and fails in ReadVector.
    const platform::Vec3 position = e.contains("position") ? ReadVector(e["position"], where) : platform::Vec3{};
    std::vector<std::string> initData;
    // Parameters must be texts even when they stand for numbers: "90" is accepted, 90 is not. What
    // they say is not judged here but by DecodeManager::CheckEntry during AllStageData::Load.
    if (e.contains("initData")) {
      if (!e["initData"].is_array()) Fail(where, "\"initData\" must be an array of texts");
      for (const auto& p : e["initData"]) {
        if (!p.is_string()) Fail(where, "\"initData\" must be an array of texts");
        initData.push_back(p.get<std::string>());
      }
    }
    // Each entry is either appended or ends the read with a throw, so positions in this vector
    // equal those in the JSON array. The error labels built in AllStageData::Load rely on that.
    stage.gimmickDataArray.emplace_back(e["gimmickName"].get<std::string>(), position, std::move(initData));
  }
  return stage;
}

// The returned pointer is never null; failure shows as an empty allStageDictionary. The engine
// must already have its asset store, which is dereferenced before the first try block.
std::shared_ptr<AllStageData> AllStageData::Load(const std::string& resourcePath) {
  platform::AssetStore& assets = *platform::Engine::Current().services().assets;
  auto all = std::make_shared<AllStageData>();
  try {
    if (!assets.Exists(resourcePath)) Fail(assets.FileOf(resourcePath), "missing");
    all->stageDataDirectoryPath = DirectoryOf(assets.Load(resourcePath), assets.FileOf(resourcePath));
  } catch (const std::exception& e) {
    platform::Log::Error(std::string(e.what()) + "; the course has no stages");
    return all;
  }
  // Without the template list every gimmick entry would fail the same way: one line says so.
  const bool haveTemplates = GimmickList::Instance() != nullptr;
  if (!haveTemplates) {
    // A limit passed is named as such: the list is not wrong in shape, only too large or deep.
    std::string why = "missing, malformed or not a gimmick list";
    try {
      // Loaded again only for the exception it may throw, since a null Instance() gives no reason.
      // If it loads without one, the fault lies in the list's shape and the default wording
      // stands.
      if (assets.Exists(GimmickList::kPath)) assets.Load(GimmickList::kPath);
    } catch (const platform::JsonInputError& e) {
      if (e.kind() != platform::JsonInputError::Kind::Malformed) why = e.problem();
    } catch (const std::exception&) {
    }
    platform::Log::Error(assets.FileOf(GimmickList::kPath) + ": " + why + "; every stage that names a gimmick is left out");
  }
  const std::vector<std::string> paths = assets.List(all->stageDataDirectoryPath);
  for (const std::string& path : paths) {
    const std::string file = assets.FileOf(path);
    StageData stage;
    try {
      stage = StageData::FromJson(assets.Load(path), file);
    } catch (const std::exception& e) {
      platform::Log::Error(std::string(e.what()) + "; the stage is left out");
      continue;
    }
    // Every entry is checked, so that one pass over the log names all that needs mending.
    const auto& entries = stage.GimmickDataArray();
    // Skipped without a line of its own, as the missing list was logged once above. Stages with no
    // gimmicks need no template and are still kept.
    if (!haveTemplates && !entries.empty()) continue;
    bool usable = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      try {
        DecodeManager::CheckEntry(entries[i]);
      } catch (const std::exception& e) {
        // The loop goes on after a failure, so a stage with three bad entries logs three lines but
        // is dropped once.
        usable = false;
        platform::Log::Error(file + ": " + EntryLabel(i, entries[i].gimmickName) + ": " + e.what() +
                             "; the stage is left out");
      }
    }
    // A level's list is created only when a usable stage is there to go in it, so no level loaded
    // here has an empty list. `entries` refers into `stage` and must not be used after this move.
    if (usable) all->allStageDictionary[stage.Level()].push_back(std::move(stage));
  }
  if (all->allStageDictionary.empty()) {
    platform::Log::Error(assets.folder() + "/" + all->stageDataDirectoryPath + ": " +
                         (paths.empty() ? "holds no stage" : "no stage can be used") + "; the course is empty");
  }
  return all;
}

std::string AllStageData::DirectoryOf(const nlohmann::json& index, const std::string& file) {
  if (!index.is_object()) Fail(file, "must be a JSON object");
  // The default folder is taken from a fresh object, so it is written in one place only, the
  // member's initialiser.
  if (!index.contains("stageDataDirectoryPath")) return AllStageData{}.stageDataDirectoryPath;
  if (!index["stageDataDirectoryPath"].is_string()) Fail(file, "\"stageDataDirectoryPath\" must be a text");
  const std::string folder = index["stageDataDirectoryPath"].get<std::string>();
  // Assets come from the assets folder only: a stage folder elsewhere could read any JSON file.
  const std::filesystem::path normal = std::filesystem::path(folder).lexically_normal();
  // Normalising moves any ".." that climbs out to the front, so testing the first element is
  // enough: "Stages/../Main" becomes "Main" and passes, "Stages/../.." becomes ".." and fails. The
  // empty test must come first, because an empty path has no first element to dereference.
  const bool inside = !folder.empty() && normal.is_relative() && !normal.has_root_name() &&
                      folder.find('\0') == std::string::npos && *normal.begin() != "..";
  // Dumping the folder as JSON quotes it and escapes control characters, so a line break in it
  // cannot split the log line.
  if (!inside) Fail(file, "\"stageDataDirectoryPath\" " + nlohmann::json(folder).dump() + " must name a folder inside the assets folder");
  return folder;
}

// The reference points into this object's map and lasts only as long as the object and that list
// do.
const std::vector<StageData>& AllStageData::GetStageLevelList(int level) const {
  auto it = allStageDictionary.find(level);
  if (it == allStageDictionary.end()) {
    throw std::out_of_range("no stage of level " + std::to_string(level) + " in " + stageDataDirectoryPath);
  }
  return it->second;
}

// A wrong shape throws and loses the whole table, while a single bad weight is logged and costs
// only itself.
std::shared_ptr<LevelPercentageData> LevelPercentageData::FromJson(const nlohmann::json& json,
                                                                   const std::string& assetPath) {
  auto data = std::make_shared<LevelPercentageData>();
  data->file = assetPath;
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
    const auto& weights = row["percentageList"];
    if (weights.size() > static_cast<std::size_t>(StageLimits::kMaxLevel)) {
      Fail(where, "holds " + std::to_string(weights.size()) + " weights: at most one per level, " +
                      std::to_string(StageLimits::kMaxLevel));
    }
    // The empty row is kept, since dropping it would shift every later row to an earlier stage
    // number.
    if (weights.empty()) platform::Log::Error(where + ": an empty row can draw no level");
    LevelData level;
    for (std::size_t k = 0; k < weights.size(); ++k) {
      const auto& w = weights[k];
      const double value = w.is_number() ? w.get<double>() : 0.0;
      if (!w.is_number() || !(value >= 0 && value <= kMaxWeight)) {
        platform::Log::Error(where + ": weight " + std::to_string(k + 1) + " " + w.dump() +
                             " is not a number from 0 to " + Number(kMaxWeight) + "; it counts as 0");
        // A zero holds the place, because a weight's index decides its level. From [50, "x", 30]
        // the 30 stays with level 3; skipping the bad one would hand it to level 2.
        level.percentageList.push_back(0);
        continue;
      }
      level.percentageList.push_back(static_cast<float>(value));
    }
    data->LevelPercentageList.push_back(std::move(level));
  }
  if (data->LevelPercentageList.empty()) platform::Log::Error(assetPath + ": \"LevelPercentageList\" has no row");
  return data;
}

// Callers must expect null, which covers a missing asset as well as one whose shape is refused.
std::shared_ptr<LevelPercentageData> LevelPercentageData::Load() {
  platform::AssetStore& assets = *platform::Engine::Current().services().assets;
  const std::string file = assets.FileOf(assetPath);
  try {
    if (!assets.Exists(assetPath)) Fail(file, "missing");
    return FromJson(assets.Load(assetPath), file);
  } catch (const std::exception& e) {
    platform::Log::Error(std::string(e.what()) + "; no level can be drawn");
    return nullptr;
  }
}

const std::vector<float>& LevelPercentageData::GetLevelPercentage(int stage_num) const {
  const int n = static_cast<int>(LevelPercentageList.size());
  // Stages past the table reuse its last row: with 3 rows, stage 7 gives row 3, element 2.
  const int row = stage_num > n ? n : stage_num;
  // One test covers both a stage number below 1 and an empty table, where n is 0 and caps every
  // row at 0.
  if (row < 1) throw std::out_of_range("no weight row for stage " + std::to_string(stage_num));
  return LevelPercentageList[static_cast<std::size_t>(row - 1)].percentageList;
}

