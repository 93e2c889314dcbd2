#include "stage/GimmickList.h"

#include <stdexcept>

#include "platform/engine/Engine.h"

GimmickList* GimmickList::Instance() {
  static std::unique_ptr<GimmickList> held;
  static std::uint64_t heldFrom = 0;
  platform::AssetStore& assets = *platform::Engine::Current().services().assets;
  if (held && heldFrom == assets.generation()) return held.get();
  held.reset();
  heldFrom = assets.generation();
  if (!assets.Exists(kPath)) return nullptr;
  const nlohmann::json* loaded = nullptr;
  try {
    loaded = &assets.Load(kPath);
  } catch (const std::exception&) {
    return nullptr;  // malformed: the same as missing to every caller
  }
  const nlohmann::json& json = *loaded;
  if (!json.is_object() || !json.contains("gimmickList") || !json["gimmickList"].is_array()) return nullptr;
  auto list = std::make_unique<GimmickList>();
  for (const auto& name : json["gimmickList"]) {
    if (!name.is_string()) return nullptr;
    list->gimmickList.push_back(name.get<std::string>());
  }
  held = std::move(list);
  return held.get();
}

const platform::Template& GimmickList::FindGimmickByName(const std::string& gimmickName) const {
  int matches = 0;
  for (const std::string& name : gimmickList) matches += (name == gimmickName);
  if (matches == 0) throw std::runtime_error("no gimmick template named \"" + gimmickName + "\"");
  if (matches > 1) {
    throw std::runtime_error(std::to_string(matches) + " gimmick templates are named \"" + gimmickName + "\"");
  }
  return platform::Engine::Current().GetTemplate(gimmickName);
}
