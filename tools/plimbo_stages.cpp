// plimbo-stages: checks every stage asset of an assets folder before it ships, and the sound and
// effect lists beside them.
//
// It loads them as the game does and reports every fault the game would: each is one line,
// "FILE: ENTRY: problem"; the exit status is 1 when there is any.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "presentation/EffectList.h"
#include "presentation/SoundList.h"
#include "scenes/Scenes.h"
#include "stage/DecodeManager.h"
#include "stage/GimmickList.h"
#include "stage/StageData.h"
#include "stage/StageRandomizer.h"

using namespace platform;

namespace {

struct Checker {
  Engine& engine;
  int faults = 0;

  void Fault(const std::string& file, const std::string& entry, const std::string& problem) {
    ++faults;
    std::printf("%s: %s%s%s\n", file.c_str(), entry.c_str(), entry.empty() ? "" : ": ", problem.c_str());
  }

  // The settings a gimmick writes back must read back to the same text, or a stage saved by the
  // authoring side would not be the stage that was placed. Builds the entry as the game would, in a
  // scratch scene.
  void CheckRoundTrip(const std::string& file, const std::string& where, const GimmickData& entry) {
    StageGimmick* gimmick = nullptr;
    try {
      GameObject& copy = DecodeManager::DecodeEntry(entry, nullptr);
      engine.scene().Remove(copy);
      gimmick = copy.GetComponent<StageGimmick>();
    } catch (const std::exception& e) {
      Fault(file, where, e.what());
      return;
    }
    if (!gimmick) return;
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

  void CheckUnique(const std::string& file, const char* kind, std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    for (auto it = keys.begin(); (it = std::adjacent_find(it, keys.end())) != keys.end();) {
      Fault(file, std::string(kind) + " \"" + *it + "\"", "listed more than once, so the game plays neither");
      it = std::upper_bound(it, keys.end(), *it);
    }
  }

  template <std::size_t N>
  void CheckAskedFor(const std::string& file, const char* kind, const std::array<const char*, N>& asked,
                     const std::vector<std::string>& listed, const char* verb) {
    for (const char* key : asked) {
      if (std::find(listed.begin(), listed.end(), key) != listed.end()) continue;
      Fault(file, std::string(kind) + " \"" + key + "\"", std::string("not in the list, and the game ") + verb + " it");
    }
  }

  void Run() {
    // The game's own loading, as a course starts: every error line it writes is a fault here, so
    // that "no faults" means the game will use every stage and every weight as authored.
    const int sink = Log::AddSink([this](std::string_view line) {
      constexpr std::string_view kError = "error: ";
      if (line.substr(0, kError.size()) != kError) return;
      ++faults;
      line.remove_prefix(kError.size());
      std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    });
    const StageRandomizer randomizer(LevelPercentageData::Load());
    // The sound and effect lists, by the loaders the game's players use: a list the game would
    // call broken (no array, an entry without its key or with a volume that is no number, a clip
    // or template that is not there, malformed JSON) is a fault here too.
    std::vector<std::string> soundKeys, effectKeys;
    bool soundsRead = true, effectsRead = true;
    try {
      for (const SoundObject& sound : SoundList::Load("Data/SoundList").soundList) soundKeys.push_back(sound.key_name);
    } catch (const std::exception& e) {
      soundsRead = false;
      Fault("Data/SoundList", "", e.what());
    }
    try {
      for (const EffectObject& effect : EffectList::Load("Data/EffectList").effectList) effectKeys.push_back(effect.key_name);
    } catch (const std::exception& e) {
      effectsRead = false;
      Fault("Data/EffectList", "", e.what());
    }
    Log::RemoveSink(sink);
    // A key listed twice makes the game refuse to play either entry.
    CheckUnique("Data/SoundList", "sound", soundKeys);
    CheckUnique("Data/EffectList", "effect", effectKeys);
    // Every key the game asks for, from the names its code asks by: a list without one loads, and
    // fails only when the run comes to it. A list that did not load at all has said so already.
    if (soundsRead) CheckAskedFor("Data/SoundList", "sound", sound_key::kAskedFor, soundKeys, "plays");
    if (effectsRead) CheckAskedFor("Data/EffectList", "effect", effect_key::kAskedFor, effectKeys, "spawns");

    std::size_t stages = 0;
    for (const auto& [level, list] : randomizer.allStageData->allStageDictionary) {
      for (const StageData& stage : list) {
        ++stages;
        const auto& entries = stage.GimmickDataArray();
        for (std::size_t i = 0; i < entries.size(); ++i) {
          CheckRoundTrip(stage.assetPath, EntryLabel(i, entries[i].gimmickName), entries[i]);
        }
        engine.scene().FlushRemovals();
      }
    }
    if (faults == 0) {
      std::printf("%zu stages in %zu levels: no faults\n", stages, randomizer.allStageData->allStageDictionary.size());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: plimbo-stages ASSETS_FOLDER\nChecks the stage assets and the sound and effect lists; one line per fault.\n");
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
  Checker checker{engine};
  checker.Run();
  return checker.faults == 0 ? 0 : 1;
}
