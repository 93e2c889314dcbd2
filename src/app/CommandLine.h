#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the program was asked to do.
struct Options {
  bool help = false;
  bool headless = false;
  long frames = 0;  // 0: no limit (headless runs default to kDefaultHeadlessFrames)
  bool untilGameOver = false;
  float dt = 1.0f / 60.0f;
  bool dtGiven = false;
  std::vector<float> dtCycle;  // frame times used in turn; empty: dt every frame
  std::optional<std::uint64_t> seed;
  bool autoplay = false;
  std::vector<double> taps;  // seconds of real time
  std::string dataDir;
  std::string assetsDir;
  std::string lang;  // "ja", "en" or empty for the player's setting
  bool mute = false;  // sound effects and music off for this run, whatever the settings say
  // The online ranking's backend: the embedded one on a file (empty: ranking.sqlite in the data
  // folder), or a Parse Server at backendUrl.
  enum class BackendKind { Local, Url };
  BackendKind backendKind = BackendKind::Local;
  std::string backendPath;
  std::string backendUrl;
  // The Parse Server's keys (empty: PLIMBO_PARSE_APP_ID / PLIMBO_PARSE_CLIENT_KEY).
  std::string parseAppId;
  std::string parseClientKey;
  std::string scene = "Game";
  std::string screenshot;
  std::vector<std::string> course;  // stage names for the first groups
  double botReaction = 0;           // seconds the autoplayer's taps come late
  double botNoise = 0;              // standard deviation of their timing, seconds
  // The ball's height up the first stage group as each run starts (world units, 0 to 20); none:
  // where the course starts. For trying a stage from part way up; such a run is not a course's.
  std::optional<float> startHeight;
  bool daily = false;               // the runs on today's course, once the board has said which
  bool showPlan = false;            // with autoplay: the planning bot's path drawn over the game
  std::string recordFile;  // a replay of the session is written here at its end
  std::string proofFile;   // the proof of the session's last game over is written here
  std::string replayFile;  // a recorded session to play again
  // A run proof to watch: from a file, or its text, handed over by the session it was asked in.
  std::string watchRunFile;
  std::string watchRun;
  std::string watchRunName;  // who played it, as the board names them; empty: not known
  bool vsync = true;
  enum class Renderer { Auto, Gl, Software };
  Renderer renderer = Renderer::Auto;
  bool frameStats = false;
  bool highContrast = false;
  // The stand-in rewarded video.
  bool adFailLoad = false;
  bool adFailPlay = false;
  bool adInstant = false;
  float adSeconds = 5;
  // The stage editor: a window on `editorStage`, or the script run on it without one.
  bool editor = false;
  std::string editorStage;
  std::string editorScript;
  bool editorForce = false;
  std::string editorCheck;  // the editor's own passability check of a stage file

  static constexpr long kDefaultHeadlessFrames = 600;
  static constexpr double kMinDt = 0.0001;
  static constexpr double kMaxDt = 1;
  static constexpr long kUntilGameOverLimit = 60L * 60 * 30;  // half an hour at 60 Hz
};

// Parses argv. On a bad command line returns nullopt and sets `error` to one line naming the
// option or value at fault.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
const char* UsageText();
