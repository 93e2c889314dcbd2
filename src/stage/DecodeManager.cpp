/*
 * Builds live gimmicks from stage entries: an entry's name is looked up in the gimmick list, the
 * template found is spawned and placed, and the copy gets its parameter texts. CheckEntry makes
 * the same lookup but then runs the parameter check registered for the name, so a stage can be
 * tried before anything is spawned.
 */
#include "stage/DecodeManager.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "stage/GimmickList.h"

platform::GameObject& DecodeManager::DecodeEntry(const GimmickData& entry, platform::GameObject* parent) {
  GimmickList* list = GimmickList::Instance();
  if (!list) throw std::runtime_error("Data/GimmickList is missing or is not a gimmick list");
  const platform::Template& templ = list->FindGimmickByName(entry.gimmickName);
  platform::GameObject& copy = platform::Engine::Current().scene().Spawn(templ, parent);
  // A local position counts from the group: y 5 in group 2, whose origin is at y 20, lands at
  // world y 25.
  if (parent) {
    copy.transform().setLocalPosition(entry.position);
  } else {
    copy.transform().setPosition(entry.position);
  }
  copy.transform().setLocalRotation(0);
  platform::Log::Info(nlohmann::json(entry.initData).dump());
  if (auto* gimmick = copy.GetComponent<StageGimmick>()) gimmick->Init(entry.initData);
  return copy;
}

void DecodeManager::CheckEntry(const GimmickData& entry) {
  GimmickList* list = GimmickList::Instance();
  if (!list) throw std::runtime_error("Data/GimmickList is missing or is not a gimmick list");
  // Called for its throw on zero or several matches; the template itself is not needed here.
  list->FindGimmickByName(entry.gimmickName);
  const GimmickKindRegistry::ParameterCheck* check = GimmickKindRegistry::Find(entry.gimmickName);
  if (!check) throw std::runtime_error("the template \"" + entry.gimmickName + "\" builds no gimmick");
  (*check)(entry.initData);
}

void DecodeManager::DecodeFromStageData(const StageData& stageData, platform::GameObject* parent) {
  const auto& entries = stageData.GimmickDataArray();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    try {
      DecodeEntry(entries[i], parent);
    } catch (const std::exception& e) {
      // The asset and the index are added here because DecodeEntry knows neither.
      throw std::runtime_error(stageData.assetPath + ": " + EntryLabel(i, entries[i].gimmickName) + ": " + e.what());
    }
  }
}

void DecodeManager::OnCreate() { DecodeFromStageData(stageData, nullptr); }
