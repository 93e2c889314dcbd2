#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Backend.h"
#include "platform/core/Listeners.h"

namespace platform {
class Engine;
class KeyValueStore;
}  // namespace platform

// Everything a session of the program needs to be played again exactly: the seed, every input
// with its time on the engine's real clock, the sample video's settings, the saved scores it
// started from, and, to check a replay against, its state changes by physics step and its
// summary. Written as JSON.
struct RunRecord {
  static constexpr int kFormat = 1;

  std::string program;  // the program's version
  std::string assets;   // a hash of the assets folder
  std::uint64_t seed = 0;
  std::string lang;
  std::vector<std::string> course;  // stages named for the first groups
  std::vector<float> frameSeconds;  // headless frame times, used in turn; empty: a window
  long frames = 0;
  double seconds = 0;  // of real time, to the end of the session
  bool untilGameOver = false;
  struct Video {
    float seconds = 5;
    // With these settings and the recorded presses (a close is one), the video ends as it did.
    bool instant = false, failLoad = false, failPlay = false;
  } video;
  nlohmann::json savedAtStart = nlohmann::json::object();  // store entries the run reads
  std::vector<platform::InputEvent> inputs;
  struct StateLine {
    long step;
    std::string state;
    bool operator==(const StateLine&) const = default;
  };
  std::vector<StateLine> states;
  nlohmann::json summary;

  nlohmann::json ToJson() const;
  // Throws std::runtime_error with one line naming what is wrong.
  static RunRecord FromJson(const nlohmann::json& j);
  static RunRecord Load(const std::string& path);
  // Written to a temporary file beside `path`, then renamed onto it: never half a record.
  bool Save(const std::string& path) const;
};

// This build's version, and a hash of everything under an assets folder (names and contents).
std::string ProgramVersion();
std::string HashAssetsFolder(const std::string& folder);

// The store entries a run's log and result depend on, as they stand; and put back.
nlohmann::json ReadSavedScores(platform::KeyValueStore& store);
void WriteSavedScores(const nlohmann::json& saved, platform::KeyValueStore& store);

// Writes down the session's input and state changes while it lives.
class RunRecorder {
 public:
  RunRecorder(platform::Engine& engine, RunRecord& record);
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

 private:
  platform::Engine& engine_;
  RunRecord& record_;
  int filter_ = 0;
  platform::Subscription states_;
};

// What a replay shows over the game in a window: that it is one, at 1x, and a control to skip it.
// While attached, the viewer's own input plays nothing; Escape, S, Return or a press on the skip
// pill set `skip`, and closing the window still quits.
class ReplayControls {
 public:
  ReplayControls() = default;
  ~ReplayControls();
  ReplayControls(const ReplayControls&) = delete;
  ReplayControls& operator=(const ReplayControls&) = delete;
  void Attach(platform::Engine& engine, bool& skip);

 private:
  platform::Engine* engine_ = nullptr;
  int filter_ = 0, drawer_ = 0;
};

// Queues a record's input on the engine, each at its time.
void QueueRecordedInput(platform::Engine& engine, const RunRecord& record);
// One line on how a replay compares with its record; empty when it is the same run.
std::string CompareWithRecord(const RunRecord& recorded, const RunRecord& replayed);
