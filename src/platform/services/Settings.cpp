/*
 * Keeps the player's choices in memory and mirrors them to the key-value store. Reload fills the
 * cache, the Set functions change cache and store together, and the getters read only the cache,
 * with an override taking precedence over the stored value. The store may be null, in which case
 * choices last as long as the object. Changes made here raise `revision_`, which watchers compare
 * with the number they saw last.
 */
#include "platform/services/Settings.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace platform {
namespace {

// Two clamped numbers, such as a position and a width, sum to at most 200000, well inside an int.
constexpr long long kWindowLimit = 100000;
constexpr const char* kLanguageKey = "Settings.Language";
// In the order of WindowPlacement's fields: Reload and SetWindow both match key and field by
// index.
constexpr const char* kWindowKeys[] = {"Settings.WindowX", "Settings.WindowY", "Settings.WindowWidth",
                                       "Settings.WindowHeight"};

// "system" needs no case of its own in Reload, where whatever is neither "ja" nor "en" reads as
// System.
const char* LanguageName(Settings::Language l) {
  switch (l) {
    case Settings::Language::Japanese: return "ja";
    case Settings::Language::English: return "en";
    case Settings::Language::System: break;
  }
  return "system";
}

}  // namespace

const char* Settings::KeyOf(Toggle toggle) {
  switch (toggle) {
    case Toggle::SoundEffects: return "Settings.SoundEffects";
    case Toggle::Music: return "Settings.Music";
    case Toggle::Vibration: return "Settings.Vibration";
    case Toggle::ReducedMotion: return "Settings.ReducedMotion";
    case Toggle::FullScreen: return "Settings.FullScreen";
    case Toggle::HighContrast: return "Settings.HighContrast";
    case Toggle::Ghosts: return "Settings.Ghosts";
  }
  return "Settings.Unknown";
}

bool Settings::Default(Toggle toggle) {
  return toggle == Toggle::SoundEffects || toggle == Toggle::Music || toggle == Toggle::Vibration ||
         toggle == Toggle::Ghosts;
}

bool Settings::Current(Toggle toggle) {
  Engine* engine = Engine::Running();
  return engine ? engine->services().settings.Get(toggle) : Default(toggle);
}

std::array<Settings::Choice, Settings::kToggleCount> Settings::Defaults() {
  std::array<Choice, kToggleCount> out{};
  // The index doubles as the enum value, so kToggleCount must grow with Toggle, and the values
  // must stay contiguous from 0.
  for (int i = 0; i < kToggleCount; ++i) out[i].stored = Default(static_cast<Toggle>(i));
  return out;
}

void Settings::Reload() {
  KeyValueStore* store = store_.get();
  for (int i = 0; i < kToggleCount; ++i) {
    const auto t = static_cast<Toggle>(i);
    const std::optional<long long> v = store ? store->GetInt(KeyOf(t)) : std::nullopt;
    // An empty optional equals neither 0 nor 1, so a missing entry takes the default just as a
    // stray 2 does.
    choices_[i].stored = v == 0 ? false : v == 1 ? true : Default(t);
  }
  const std::string lang = store ? store->GetString(kLanguageKey).value_or("") : "";
  language_ = lang == "ja" ? Language::Japanese : lang == "en" ? Language::English : Language::System;
  window_.reset();
  if (store) {
    int v[4] = {};
    bool whole = true;
    for (int i = 0; i < 4 && whole; ++i) {
      const std::optional<long long> n = store->GetInt(kWindowKeys[i]);
      // The first missing number ends the loop, and a partial placement is dropped whole.
      whole = n.has_value();
      // Whether a size fits is the window's to judge, against the displays; a number past any of
      // them only has to stay one that sums without overflow.
      if (whole) v[i] = static_cast<int>(std::clamp<long long>(*n, -kWindowLimit, kWindowLimit));
    }
    if (whole) window_ = WindowPlacement{v[0], v[1], v[2], v[3]};
  }
  ++revision_;
}

bool Settings::Get(Toggle toggle) const {
  const Choice& c = At(toggle);
  return c.override.value_or(c.stored);
}

void Settings::Set(Toggle toggle, bool on) {
  Choice& c = At(toggle);
  c.stored = on;
  // Without this the override would go on hiding the new choice. Flip relies on it: with Music
  // stored on but overridden off, Flip reads off and stores on, and on is then in effect.
  c.override.reset();
  if (store_) store_->SetInt(KeyOf(toggle), on ? 1 : 0);
  ++revision_;
}

void Settings::Override(Toggle toggle, bool on) {
  At(toggle).override = on;
  ++revision_;
}

Settings::Language Settings::language() const { return languageOverride_.value_or(language_); }

void Settings::SetLanguage(Language language) {
  language_ = language;
  languageOverride_.reset();
  if (store_) store_->SetString(kLanguageKey, LanguageName(language));
  ++revision_;
}

void Settings::OverrideLanguage(Language language) {
  languageOverride_ = language;
  ++revision_;
}

std::string Settings::SpokenLanguage() const {
  switch (language()) {
    case Language::Japanese: return "ja";
    case Language::English: return "en";
    case Language::System: break;
  }
  return system_;
}

void Settings::SetWindow(const WindowPlacement& placement) {
  // An unchanged placement costs no writes and leaves the revision alone.
  if (window_ == placement) return;
  window_ = placement;
  if (store_) {
    const int v[4] = {placement.x, placement.y, placement.width, placement.height};
    for (int i = 0; i < 4; ++i) store_->SetInt(kWindowKeys[i], v[i]);
  }
  ++revision_;
}

}  // namespace platform
