#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/Backend.h"
#include "platform/services/KeyValueStore.h"

namespace platform {

// The player's own choices. They live in the device store under keys of their own ("Settings."
// and a name), which wiping the saved data leaves alone: a player's mute outlives the wipe that
// starts a fresh installation's scores. They are read once (Reload) and cached, because components
// poll them every frame. A command-line override shadows a choice for one run and is never
// written; a choice the player then makes in the game replaces it.
class Settings {
 public:
  enum class Toggle { SoundEffects, Music, Vibration, ReducedMotion, FullScreen, HighContrast, Ghosts };
  static constexpr int kToggleCount = 7;
  enum class Language { System, Japanese, English };
  static constexpr const char* kKeyPrefix = "Settings.";

  // Writes go to whatever store the slot holds at the time, so a store replaced later is used.
  explicit Settings(std::unique_ptr<KeyValueStore>& store) : store_(store) {}

  // Reads every choice from the store; an entry that is absent or not one of its values reads as
  // the default. Overrides stay.
  void Reload();

  // The choice in effect: the override if there is one, else the stored choice.
  bool Get(Toggle toggle) const;
  // Stores the choice; it ends any override of it.
  void Set(Toggle toggle, bool on);
  void Flip(Toggle toggle) { Set(toggle, !Get(toggle)); }
  // For this run only.
  void Override(Toggle toggle, bool on);
  static bool Default(Toggle toggle);
  // The running engine's choice in effect; the default outside an engine.
  static bool Current(Toggle toggle);
  static const char* KeyOf(Toggle toggle);

  Language language() const;
  void SetLanguage(Language language);
  void OverrideLanguage(Language language);
  // What the system speaks, "ja" or "en"; System stands for it.
  void SetSystemLanguage(std::string language) { system_ = std::move(language); }
  // "ja" or "en": the language the game speaks under the choice in effect.
  std::string SpokenLanguage() const;

  // Where the window was, as stored (each number within ±100000): none unless all four are whole
  // numbers. Its size may be one no display fits; the window checks that when it opens.
  std::optional<WindowPlacement> window() const { return window_; }
  void SetWindow(const WindowPlacement& placement);

  // Goes up with every change, so that a component sees one with a single comparison.
  unsigned revision() const { return revision_; }

 private:
  struct Choice {
    bool stored = false;
    std::optional<bool> override;
  };
  Choice& At(Toggle t) { return choices_[static_cast<int>(t)]; }
  const Choice& At(Toggle t) const { return choices_[static_cast<int>(t)]; }

  std::unique_ptr<KeyValueStore>& store_;
  std::array<Choice, kToggleCount> choices_ = Defaults();
  Language language_ = Language::System;
  std::optional<Language> languageOverride_;
  std::string system_ = "en";
  std::optional<WindowPlacement> window_;
  unsigned revision_ = 0;

  static std::array<Choice, kToggleCount> Defaults();
};

}  // namespace platform
