#include "flow/SaveDataManager.h"

#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <set>
#include <sstream>

#include "online/RankingManager.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"

namespace {
platform::KeyValueStore& Store() { return *platform::Engine::Current().services().store; }
}  // namespace

namespace {

// A stored score that no run can have made (damaged, or written by hand) would show as "infm" or
// "-1.00m" and could never be beaten: it reads as absent, with one warning per value.
float ReadScore(const std::string& key) {
  const std::optional<double> stored = Store().GetFloat(key);
  if (!stored) return 0;
  if (std::isfinite(*stored) && *stored >= 0 && *stored <= std::numeric_limits<float>::max()) {
    return static_cast<float>(*stored);
  }
  static std::set<std::string> warned;
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << "saved data: \"" << key << "\" holds " << *stored << ", which is no score; read as absent";
  if (warned.insert(text.str()).second) platform::Log::Warning(text.str());
  return 0;
}

}  // namespace

float SaveDataManager::HighScore() { return ReadScore("HighScore"); }
void SaveDataManager::HighScore(float value) {
  SaveFloatData("HighScore", value);
  RankingManager::ChangeScore();
}
float SaveDataManager::PreviousScore() { return ReadScore("PreviousScore"); }
void SaveDataManager::PreviousScore(float value) { SaveFloatData("PreviousScore", value); }
bool SaveDataManager::IsFirstPlay() { return GetIntData("IsFirstPlay", 1) == 1; }
void SaveDataManager::IsFirstPlay(bool value) { SaveIntData("IsFirstPlay", value ? 1 : 0); }
// The player's settings are not saved data of a run: a mute must outlive a fresh installation's wipe.
void SaveDataManager::DeleteAllData() { Store().DeleteAllExcept(platform::Settings::kKeyPrefix); }

void SaveDataManager::SaveStringData(const std::string& key, const std::string& data) { Store().SetString(key, data); }
void SaveDataManager::SaveFloatData(const std::string& key, float data) { Store().SetFloat(key, data); }
void SaveDataManager::SaveIntData(const std::string& key, int data) { Store().SetInt(key, data); }
std::string SaveDataManager::GetStringData(const std::string& key) { return GetStringData(key, ""); }
float SaveDataManager::GetFloatData(const std::string& key) { return GetFloatData(key, 0.0f); }
int SaveDataManager::GetIntData(const std::string& key) { return GetIntData(key, 0); }
std::string SaveDataManager::GetStringData(const std::string& key, const std::string& default_value) {
  return Store().GetString(key).value_or(default_value);
}
float SaveDataManager::GetFloatData(const std::string& key, float default_value) {
  return static_cast<float>(Store().GetFloat(key).value_or(default_value));
}
int SaveDataManager::GetIntData(const std::string& key, int default_value) {
  return static_cast<int>(Store().GetInt(key).value_or(default_value));
}
bool SaveDataManager::HasData(const std::string& key) { return Store().Has(key); }

