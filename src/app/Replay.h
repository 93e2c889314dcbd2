#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Backend.h"
#include "platform/core/Listeners.h"
#include "platform/ui/Widget.h"

namespace platform {
class Engine;
class KeyValueStore;
}  // namespace platform

// One input of a record, kept small: an hour of play holds a hundred thousand of them. Its text,
// where its kind has one, lies in the record's text pool.
struct RecordedInput {
  double time = 0;  // seconds of the engine's real clock
  float x = 0, y = 0;  // the position, for pointer kinds; x is a wheel's amount
  std::uint32_t textAt = 0;  // where its text starts in RunRecord::texts
  std::uint16_t pointer = 0;  // for pointer kinds; a text's length for text kinds
  std::uint8_t kind = 0;  // platform::InputEvent::Kind
  std::uint8_t key : 6 = 0;  // platform::Key
  std::uint8_t alt : 1 = 0, shift : 1 = 0;
};

// Everything a session of the program needs to be played again exactly: the seed, every input
// that can change it with its time on the engine's real clock, the sample video's settings, the
// saved scores it started from, and, to check a replay against, its state changes by physics step
// and its summary. Written as JSON.
//
// A replay file is read as a stream, never held whole, and every field is checked before it is
// used; limits (stated in the README):
struct RunRecord {
  static constexpr int kFormat = 1;
  static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;
  static constexpr int kMaxDepth = 32;             // arrays and objects inside each other
  static constexpr std::size_t kMaxText = 1024;    // bytes of any one text or key
  // Bytes of one text or number as the file spells it, checked as the file is read, before the
  // parser holds any of it: room for kMaxText bytes written as escapes of six bytes each.
  static constexpr std::size_t kMaxTokenBytes = 6 * kMaxText;
  static constexpr std::size_t kMaxValues = 4096;  // course names, frame times; values of summary, of savedAtStart
  static constexpr double kMaxSeconds = 1e7;       // an input's time, the session's length
  // A session's frames cost a replay headless whether anything happens in them or not. No more
  // than reach the last input at the shortest recorded frame time (a window's recording has none:
  // it is taken to run at kWindowFrameSeconds), then kMaxIdleFrames with nothing done, and never
  // more than kMaxFrames.
  static constexpr long kMaxFrames = 10'000'000;
  static constexpr long kMaxIdleFrames = 216'000;  // an hour at 60 Hz; --until-game-over waits half of it
  static constexpr double kWindowFrameSeconds = 0.001;
  static constexpr float kMaxPosition = 100;       // view units either way (the view is 0..1)
  static constexpr float kMaxWheel = 10000;
  static constexpr int kMaxPointer = 65535;

  std::string program;  // the program's version
  std::string assets;   // a hash of the assets folder
  std::uint64_t seed = 0;
  std::string lang;
  std::vector<std::string> course;  // stages named for the first groups
  std::vector<float> frameSeconds;  // headless frame times, used in turn; empty: a window
  long frames = 0;
  double seconds = 0;  // of real time, to the end of the session
  bool untilGameOver = false;
  // Today's course as the session's board told it (dailyDay empty: none came), and whether the
  // session was asked to play it from the start (--daily): a replay on another day, or without
  // the server, plays the same course.
  std::string dailyDay;
  std::uint64_t dailySeed = 0;
  long dailySecondsLeft = 0;
  bool daily = false;
  struct Video {
    float seconds = 5;
    // With these settings and the recorded presses (a close is one), the video ends as it did.
    bool instant = false, failLoad = false, failPlay = false;
  } video;
  nlohmann::json savedAtStart = nlohmann::json::object();  // store entries the run reads
  // A deque: it grows without copying what it holds, so neither a load nor a long recording
  // ever needs twice its size at once.
  std::deque<RecordedInput> inputs;
  std::string texts;  // the inputs' texts, one after another
  struct StateLine {
    long step;
    std::string state;
    bool operator==(const StateLine&) const = default;
  };
  std::deque<StateLine> states;
  nlohmann::json summary;

  void AddInput(const platform::InputEvent& e);
  platform::InputEvent Input(std::size_t i) const;

  // Written field by field and input by input: no copy of the record is made on the way.
  void Write(std::ostream& out) const;
  // The most frames the record's inputs allow (see kMaxFrames): a file that names more is refused.
  long FramesAllowed() const;

  // Both throw std::runtime_error with one line naming what is wrong (the field, and why).
  static RunRecord Parse(std::string_view text);
  static RunRecord Load(const std::string& path);
  // Written to a temporary file beside `path`, then renamed onto it: never half a record. On
  // failure nothing is left behind and `error`, when given, says why.
  bool Save(const std::string& path, std::string* error = nullptr) const;
};

// Writes a file through `write` to a temporary file beside `path`, then renames it onto `path`:
// never half a file. On failure nothing is left behind and `error`, when given, says why.
bool WriteWhole(const std::string& path, const std::function<void(std::ostream&)>& write, std::string* error = nullptr);

// This build's version, and a hash of everything under an assets folder (names and contents).
std::string ProgramVersion();
std::string HashAssetsFolder(const std::string& folder);

// The store entries a run's log and result depend on, as they stand; and put back (entries of
// another shape are left out, never thrown at).
nlohmann::json ReadSavedScores(platform::KeyValueStore& store);
void WriteSavedScores(const nlohmann::json& saved, platform::KeyValueStore& store) noexcept;

// Writes down the session's input and state changes while it lives. Pointer moves are kept only
// where they can change a run: while that pointer is pressed (a drag), and the mouse's last one
// before a wheel turn (which scrolls what lies under the mouse); the rest only moved the cursor.
class RunRecorder {
 public:
  RunRecorder(platform::Engine& engine, RunRecord& record);
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

 private:
  void Keep(const platform::InputEvent& e);

  platform::Engine& engine_;
  RunRecord& record_;
  int filter_ = 0;
  platform::Subscription states_;
  std::vector<int> pressed_;  // pointers held down
  std::optional<platform::InputEvent> hover_;  // the mouse's last move while not pressed
};

// What a replay shows over the game in a window: that it is one, at 1x, whose run it is when that
// is known, and a control to leave it. While attached, the viewer's own input plays nothing;
// Escape, S, Return or a press on the pill set `skip`, and closing the window still quits.
class ReplayControls {
 public:
  // A session's replay is over this long after its last game over (see EndAtLastGameOver).
  static constexpr double kEndSeconds = 1;

  ReplayControls() = default;
  ~ReplayControls();
  ReplayControls(const ReplayControls&) = delete;
  ReplayControls& operator=(const ReplayControls&) = delete;
  // `player`: who played the run shown, under the label; empty: not known, nothing said.
  void Attach(platform::Engine& engine, bool& skip, std::string player = {});
  // Ends the replay of `record` at the last game over it holds, rather than after the time its
  // player then spent on the result screen: from that game over the record's input is held back,
  // and kEndSeconds later `skip` is set. `record` must outlive the controls.
  void EndAtLastGameOver(const RunRecord& record);

  // Where the pill is, on the reference canvas: during play under the label; on the result
  // screen, whose card fills the middle, in the band above the card.
  static platform::CanvasRect SkipArea(bool onResult);

 private:
  platform::Engine* engine_ = nullptr;
  bool* skip_ = nullptr;
  int filter_ = 0, drawer_ = 0, hook_ = 0;
  int gameOversLeft_ = -1;  // of the record, before its last; -1: the replay does not end there
  std::optional<double> endedAt_;
  platform::Subscription states_;
};

// Hands a record's input to the engine, each in the frame its time falls in (see
// Engine::SetInputSource): a frame touches only its own inputs. `record` must outlive the
// engine's frames, or the engine's input source be cleared first.
void QueueRecordedInput(platform::Engine& engine, const RunRecord& record);
// One line on how a replay compares with its record; empty when it is the same run.
std::string CompareWithRecord(const RunRecord& recorded, const RunRecord& replayed);
