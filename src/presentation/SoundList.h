#pragma once

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

// The keys the game plays "Data/SoundList" by: the sound players ask by these names and by no
// others, so a sound list that lacks one is broken (plimbo-stages holds every list to them).
namespace sound_key {
inline constexpr char kJump[] = "jump";
inline constexpr char kBreakLine[] = "breakline";
inline constexpr char kGameOver[] = "gameover";
inline constexpr char kMusic[] = "music";
inline constexpr std::array kAskedFor{kJump, kBreakLine, kGameOver, kMusic};
}  // namespace sound_key

// One sound a player can play, by key.
struct SoundObject {
  std::string key_name;
  std::shared_ptr<const platform::AudioClip> audio_clip;  // null when the clip would not load
  float sound_volume = 1;
};

// The keys, clips and volumes of a sound player: the data asset "Data/SoundList" and the like.
class SoundList {
 public:
  std::vector<SoundObject> soundList;

  // The one entry of this key (exact, case-sensitive). Throws std::runtime_error when the key has
  // no entry or several: a data error, and nothing may be played.
  const SoundObject& GetSound(const std::string& key) const;

  // Reads the asset at a resource path, its clips through the current audio device, relative to
  // the assets folder. Throws std::runtime_error when the asset itself is unusable; a bad entry or a
  // clip that will not load is one error line, and the rest of the list still serves.
  static SoundList Load(const std::string& resourcePath);
  static SoundList FromJson(const nlohmann::json& json, const std::string& assetsFolder, const std::string& source);
};
