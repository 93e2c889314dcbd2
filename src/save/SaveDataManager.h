#pragma once

// save/: the saved data, at the bottom of the game: SaveDataManager (this file) over the device
// store, and SaveDataInitializer, the first play's wipe.

#include <string>

#include "platform/core/Component.h"

// The game's facade over the device key-value store: best score, previous score, first-play flag.
// Holds no state; every read and write goes straight to the store.
class SaveDataManager {
 public:
  static float HighScore();
  // Only stores it: the upload of a new best to the ranking (RankingManager::ChangeScore) is the
  // caller's, after this, so that the upload reads the new value.
  static void HighScore(float value);
  static float PreviousScore();
  static void PreviousScore(float value);
  static bool IsFirstPlay();
  static void IsFirstPlay(bool value);
  // Whether the first-play card is still owed ("TutorialPending"): from the first play until a
  // run has started. Only the integer 1 is owed.
  static bool TutorialPending();
  static void TutorialPending(bool value);
  // Deletes every entry, the ranking's included, except the player's settings.
  static void DeleteAllData();

 private:
  friend class RankingManager;
  friend class DailyCourseManager;
  static void SaveStringData(const std::string& key, const std::string& data);
  static void SaveFloatData(const std::string& key, float data);
  static void SaveIntData(const std::string& key, int data);
  static std::string GetStringData(const std::string& key);
  static float GetFloatData(const std::string& key);
  static int GetIntData(const std::string& key);
  static std::string GetStringData(const std::string& key, const std::string& default_value);
  static float GetFloatData(const std::string& key, float default_value);
  static int GetIntData(const std::string& key, int default_value);
  // Whether an entry of that key exists, of any kind.
  static bool HasData(const std::string& key);
};

