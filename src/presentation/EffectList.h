#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {
class Engine;
struct Template;
}  // namespace platform

// The keys the game spawns effects by. The code asks by these names and by no others, so an effect
// list that lacks one is broken (plimbo-stages holds every list to them).
namespace effect_key {
inline constexpr char kPlayerCollision[] = "PlayerCollision";
inline constexpr char kPlayerStar[] = "PlayerStar";
inline constexpr char kSpreadStars[] = "SpreadStars";
inline constexpr char kSpreadLines[] = "SpreadLines";
inline constexpr char kAddScore[] = "AddScore";
inline constexpr std::array kAskedFor{kPlayerCollision, kPlayerStar, kSpreadStars, kSpreadLines, kAddScore};
}  // namespace effect_key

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
