/*
 * Resolves the gimmick names used by stages to engine templates, but only for names listed in the
 * asset. The parsed list is kept with the scene, next to the asset store generation it was read
 * from, and a lookup goes through the list before it asks the engine.
 */
#include "stage/GimmickList.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/engine/Engine.h"

namespace {
struct LoadedList {
  std::unique_ptr<GimmickList> list;
  std::uint64_t from = 0;  // the asset store's generation it was read from
};
}  // namespace

GimmickList* GimmickList::Instance() {
  platform::Engine& engine = platform::Engine::Current();
  LoadedList& loaded = engine.scene().Kept<LoadedList>();
  std::unique_ptr<GimmickList>& held = loaded.list;
  std::uint64_t& heldFrom = loaded.from;
  platform::AssetStore& assets = *engine.services().assets;
  // A failed read leaves `held` null, so the next call tries again even at the same generation.
  if (held && heldFrom == assets.generation()) return held.get();
  // This ends the old list, so a pointer from an earlier call must not be kept across a store
  // change.
  held.reset();
  heldFrom = assets.generation();
  if (!assets.Exists(kPath)) return nullptr;
  const nlohmann::json* asset = nullptr;
  try {
    asset = &assets.Load(kPath);
  } catch (const std::exception&) {
    return nullptr;  // malformed: the same as missing to every caller
  }
  const nlohmann::json& json = *asset;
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
  // Counts instead of stopping at the first hit, so that a name listed twice is refused as
  // ambiguous.
  for (const std::string& name : gimmickList) matches += (name == gimmickName);
  if (matches == 0) throw std::runtime_error("no gimmick template named \"" + gimmickName + "\"");
  if (matches > 1) {
    throw std::runtime_error(std::to_string(matches) + " gimmick templates are named \"" + gimmickName + "\"");
  }
  return platform::Engine::Current().GetTemplate(gimmickName);
}
