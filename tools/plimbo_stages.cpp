// plimbo-stages: checks every stage asset of an assets folder before it ships.
//
// Each fault is one line, "FILE: ENTRY: problem"; the exit status is 1 when there is any.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "scenes/Scenes.h"
#include "stage/DecodeManager.h"
#include "stage/GimmickList.h"
#include "stage/StageData.h"
#include "stage/StageRandomizer.h"

using namespace platform;

namespace {

struct Checker {
  AssetStore& assets;
  Engine& engine;
  int faults = 0;

  void Fault(const std::string& file, const std::string& entry, const std::string& problem) {
    ++faults;
    std::printf("%s: %s%s%s\n", file.c_str(), entry.c_str(), entry.empty() ? "" : ": ", problem.c_str());
  }

  const nlohmann::json* Load(const std::string& path) {
    try {
      return &assets.Load(path);
    } catch (const std::exception& e) {
      ++faults;
      std::printf("%s\n", e.what());
      return nullptr;
    }
  }

  // Builds the entry as the game would, in a scratch scene, then checks the round trip.
  void CheckEntry(const std::string& file, const std::string& where, const GimmickData& entry) {
    StageGimmick* gimmick = nullptr;
    try {
      GameObject& copy = DecodeManager::DecodeEntry(entry, nullptr);
      engine.scene().Remove(copy);
      gimmick = copy.GetComponent<StageGimmick>();
    } catch (const std::exception& e) {
      Fault(file, where, e.what());
      return;
    }
    if (!gimmick) {
      Fault(file, where, "template \"" + entry.gimmickName + "\" carries no gimmick component");
      return;
    }
    const std::vector<std::string> written = gimmick->GetInitData();
    try {
      gimmick->Init(written);
    } catch (const std::exception& e) {
      Fault(file, where, std::string("its own written settings do not read back: ") + e.what());
      return;
    }
    const std::vector<std::string> again = gimmick->GetInitData();
    for (std::size_t i = 0; i < written.size() && i < again.size(); ++i) {
      if (written[i] != again[i]) {
        Fault(file, where, "parameter " + std::to_string(i + 1) + " changes on a round trip: \"" + written[i] +
                               "\" becomes \"" + again[i] + "\"");
      }
    }
  }

  void Run() {
    const std::string indexPath = StageRandomizer::allStageDataPath;
    std::string folder = AllStageData{}.stageDataDirectoryPath;
    if (!assets.Exists(indexPath)) {
      Fault(assets.FileOf(indexPath), "", "missing");
    } else if (const nlohmann::json* index = Load(indexPath)) {
      if (!index->is_object()) {
        Fault(assets.FileOf(indexPath), "", "must be a JSON object");
      } else {
        try {
          folder = AllStageData::DirectoryOf(*index, assets.FileOf(indexPath));
        } catch (const std::exception& e) {
          ++faults;
          std::printf("%s\n", e.what());
        }
      }
    }

    const GimmickList* list = GimmickList::Instance();
    if (!list) Fault(assets.FileOf("Data/GimmickList"), "", "missing, malformed or not a gimmick list");

    std::map<int, int> stagesPerLevel;
    const std::vector<std::string> stages = assets.List(folder);
    if (stages.empty()) Fault(assets.folder() + "/" + folder, "", "holds no stage");
    for (const std::string& path : stages) {
      const std::string file = assets.FileOf(path);
      const nlohmann::json* json = Load(path);
      if (!json) continue;
      StageData stage;
      try {
        stage = StageData::FromJson(*json, file);
      } catch (const std::exception& e) {
        ++faults;
        std::printf("%s\n", e.what());
        continue;
      }
      if (stage.Level() < 1) Fault(file, "level", "levels start at 1");
      ++stagesPerLevel[stage.Level()];
      if (!list) continue;
      const auto& entries = stage.GimmickDataArray();
      for (std::size_t i = 0; i < entries.size(); ++i) CheckEntry(file, EntryLabel(i, entries[i].gimmickName), entries[i]);
      engine.scene().FlushRemovals();
    }
    if (!stagesPerLevel.contains(1)) Fault(assets.folder() + "/" + folder, "", "no stage of level 1");

    const std::string weightsPath = LevelPercentageData::assetPath;
    const std::string weightsFile = assets.FileOf(weightsPath);
    if (!assets.Exists(weightsPath)) {
      Fault(weightsFile, "", "missing");
    } else if (const nlohmann::json* json = Load(weightsPath)) {
      try {
        auto weights = LevelPercentageData::FromJson(*json, weightsFile);
        if (weights->LevelPercentageList.empty()) Fault(weightsFile, "LevelPercentageList", "has no row");
        for (std::size_t r = 0; r < weights->LevelPercentageList.size(); ++r) {
          const auto& row = weights->LevelPercentageList[r].percentageList;
          const std::string where = "LevelPercentageList[" + std::to_string(r) + "]";
          if (row.empty()) Fault(weightsFile, where, "an empty row can draw no level");
          // A draw of exactly 0 picks level 1 in any row; any positive weight can be drawn.
          std::set<int> drawable{1};
          for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i] < 0) Fault(weightsFile, where, "weight " + std::to_string(i + 1) + " is negative");
            if (row[i] > 0) drawable.insert(static_cast<int>(i) + 1);
          }
          for (int level : drawable) {
            if (!stagesPerLevel.contains(level)) {
              Fault(weightsFile, where, "can draw level " + std::to_string(level) + ", which has no stage");
            }
          }
        }
      } catch (const std::exception& e) {
        ++faults;
        std::printf("%s\n", e.what());
      }
    }
    if (faults == 0) {
      std::printf("%zu stages in %zu levels: no faults\n", stages.size(), stagesPerLevel.size());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: plimbo-stages ASSETS_FOLDER\nChecks the stage assets; one line per fault.\n");
    return argc == 2 ? 0 : 2;
  }
  if (!std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "error: %s is not a folder\n", argv[1]);
    return 2;
  }
  Log::SetEcho(false);
  HeadlessBackend backend;
  Engine engine(backend);
  engine.services().assets = std::make_unique<AssetStore>(argv[1]);
  RegisterGameContent(engine);
  Checker checker{*engine.services().assets, engine};
  checker.Run();
  return checker.faults == 0 ? 0 : 1;
}
