/*
 * Turns a JSON asset into the list of sounds that a player looks up by key. Load fetches the asset
 * through the engine's services and hands it to FromJson, which throws when there is no list at
 * all but logs a fault in a single entry and reads on. GetSound leaves the search, and the refusal
 * of a missing or doubled key, to OnlyByKey.
 */
#include "presentation/SoundList.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "presentation/KeyedList.h"

const SoundObject& SoundList::GetSound(const std::string& key) const { return OnlyByKey(soundList, key, "sound"); }

SoundList SoundList::Load(const std::string& resourcePath) {
  platform::AssetStore& assets = *platform::Engine::Current().services().assets;
  return FromJson(assets.Load(resourcePath), assets.folder(), assets.FileOf(resourcePath));
}

SoundList SoundList::FromJson(const nlohmann::json& json, const std::string& assetsFolder, const std::string& source) {
  if (!json.is_object() || !json.contains("soundList") || !json["soundList"].is_array()) {
    throw std::runtime_error(source + ": no \"soundList\" array");
  }
  SoundList list;
  int index = -1;
  for (const nlohmann::json& entry : json["soundList"]) {
    // Counted before the checks, so a skipped entry still takes its number: the index logged is
    // the entry's place in the array, from 0.
    ++index;
    const std::string where = source + ": sound " + std::to_string(index);
    if (!entry.is_object() || !entry.contains("key_name") || !entry["key_name"].is_string()) {
      platform::Log::Error(where + " has no \"key_name\"");
      continue;
    }
    SoundObject sound;
    sound.key_name = entry["key_name"].get<std::string>();
    // A missing volume is no error: the sound keeps its default of 1, as it does after a volume
    // that is not a number.
    if (entry.contains("sound_volume")) {
      if (entry["sound_volume"].is_number()) {
        sound.sound_volume = entry["sound_volume"].get<float>();
      } else {
        platform::Log::Error(where + " (\"" + sound.key_name + "\"): \"sound_volume\" is not a number");
      }
    }
    if (!entry.contains("audio_clip") || !entry["audio_clip"].is_string()) {
      platform::Log::Error(where + " (\"" + sound.key_name + "\") has no \"audio_clip\"");
    } else {
      try {
        sound.audio_clip = platform::Engine::Current().services().audio->LoadClip(assetsFolder + "/" + entry["audio_clip"].get<std::string>());
      } catch (const std::exception& e) {
        platform::Log::Error(where + " (\"" + sound.key_name + "\"): " + e.what());
      }
    }
    // Kept even without its clip: the key still answers, it only plays nothing.
    list.soundList.push_back(std::move(sound));
  }
  return list;
}
