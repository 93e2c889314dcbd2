#include "save/SaveDataManager.h"

#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/engine/Engine.h"

namespace {
platform::KeyValueStore& Store() { return *platform::Engine::Current().services().store; }
}  // namespace

namespace {

void WarnOnce(const std::string& text) {
  static std::set<std::string> warned;
  if (warned.insert(text).second) platform::Log::Warning(text);
}

// A stored score that no run can have made (damaged, or written by hand) would show as "infm" or
// "-1.00m" and could never be beaten: it reads as absent, with one warning per value. A whole
// number stored as an integer is still the player's score.
float ReadScore(const std::string& key) {
  using platform::EntryKind;
  // A float, as the game writes it, takes one read; only another kind or nothing asks what is there.
  std::optional<double> stored = Store().GetFloat(key);
  const EntryKind kind = stored ? EntryKind::Float : Store().KindOf(key);
  if (kind == EntryKind::Absent) return 0;
  if (kind == EntryKind::Int) {
    if (const auto whole = Store().GetInt(key)) stored = static_cast<double>(*whole);
  }
  if (!stored) {
    WarnOnce("saved data: \"" + key + "\" holds " + platform::ToString(kind) +
             ", which is no score; read as 0 until a run replaces it");
    return 0;
  }
  if (std::isfinite(*stored) && *stored >= 0 && *stored <= std::numeric_limits<float>::max()) {
    return static_cast<float>(*stored);
  }
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << "saved data: \"" << key << "\" holds " << *stored << ", which is no score; read as absent";
  WarnOnce(text.str());
  return 0;
}

}  // namespace

float SaveDataManager::HighScore() { return ReadScore("HighScore"); }
void SaveDataManager::HighScore(float value) { SaveFloatData("HighScore", value); }
float SaveDataManager::PreviousScore() { return ReadScore("PreviousScore"); }
void SaveDataManager::PreviousScore(float value) { SaveFloatData("PreviousScore", value); }
bool SaveDataManager::IsFirstPlay() {
  // Only a key that is plainly absent, or the integer 1, is a first play: the wipe that follows
  // must never run over data that merely could not be read.
  if (const auto flag = Store().GetInt("IsFirstPlay")) return *flag == 1;
  const platform::EntryKind kind = Store().KindOf("IsFirstPlay");
  if (kind == platform::EntryKind::Absent) return true;
  WarnOnce(std::string("saved data: \"IsFirstPlay\" holds ") + platform::ToString(kind) +
           ", not 0 or 1; read as played, so nothing is wiped");
  return false;
}
void SaveDataManager::IsFirstPlay(bool value) { SaveIntData("IsFirstPlay", value ? 1 : 0); }
bool SaveDataManager::TutorialPending() { return Store().GetInt("TutorialPending").value_or(0) == 1; }
void SaveDataManager::TutorialPending(bool value) {
  if (value) SaveIntData("TutorialPending", 1);
  else Store().DeleteKey("TutorialPending");
}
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

