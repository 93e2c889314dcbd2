#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {
class Engine;
struct Template;
}  // namespace platform

// One effect, by key: the template a copy is spawned from.
struct EffectObject {
  std::string key_name;
  const platform::Template* effect_template = nullptr;
};

// The effects an effect player can spawn: the data asset "Data/EffectList". Each entry names an
// object template registered with the engine.
class EffectList {
 public:
  std::vector<EffectObject> effectList;

  // The one entry of this key (exact, case-sensitive). Throws std::runtime_error when the key has
  // no entry or several: a data error, and nothing may be spawned.
  const EffectObject& GetEffect(const std::string& key) const;

  // Throws std::runtime_error when the asset itself is unusable; an entry that is malformed or
  // names no registered template is one error line and is left out.
  static EffectList Load(const std::string& resourcePath);
  static EffectList FromJson(const nlohmann::json& json, const platform::Engine& engine, const std::string& source);
};
