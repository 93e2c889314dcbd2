/*
 * Builds the list of spawnable effects from JSON and looks entries up by key. Load fetches the
 * asset and hands it to FromJson, which resolves template names through the engine. Repeated keys
 * are accepted while loading and make GetEffect throw when asked for.
 */
#include "presentation/EffectList.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "presentation/KeyedList.h"

const EffectObject& EffectList::GetEffect(const std::string& key) const { return OnlyByKey(effectList, key, "effect"); }

EffectList EffectList::Load(const std::string& resourcePath) {
  platform::Engine& engine = platform::Engine::Current();
  platform::AssetStore& assets = *engine.services().assets;
  return FromJson(assets.Load(resourcePath), engine, assets.FileOf(resourcePath));
}

EffectList EffectList::FromJson(const nlohmann::json& json, const platform::Engine& engine, const std::string& source) {
  if (!json.is_object() || !json.contains("effectList") || !json["effectList"].is_array()) {
    throw std::runtime_error(source + ": no \"effectList\" array");
  }
  EffectList list;
  int index = -1;
  for (const nlohmann::json& entry : json["effectList"]) {
    // Counted before any check, so the number in an error is the entry's zero-based place in the
    // array, skipped entries included.
    ++index;
    const std::string where = source + ": effect " + std::to_string(index);
    if (!entry.is_object() || !entry.contains("key_name") || !entry["key_name"].is_string() ||
        !entry.contains("effect_template") || !entry["effect_template"].is_string()) {
      platform::Log::Error(where + " needs a \"key_name\" and an \"effect_template\"");
      continue;
    }
    EffectObject effect;
    effect.key_name = entry["key_name"].get<std::string>();
    const std::string templ = entry["effect_template"].get<std::string>();
    effect.effect_template = engine.FindTemplate(templ);
    // EffectPlayer::Create dereferences this pointer unchecked, so an entry without a template
    // must stay out of the list.
    if (!effect.effect_template) {
      platform::Log::Error(where + " (\"" + effect.key_name + "\"): no template named \"" + templ + "\"");
      continue;
    }
    list.effectList.push_back(std::move(effect));
  }
  return list;
}
