#include "app/App.h"

#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <nlohmann/json.hpp>

#include "app/AutoPlayer.h"
#include "app/MobileBackendFactory.h"
#include "app/Replay.h"
#include "app/RunWatch.h"
#include "online/DailyCourseManager.h"
#include "editor/EditorMain.h"
#include "flow/GameManager.h"
#include "online/RankingManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Host.h"
#include "platform/render/Camera.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/ControllerVibrator.h"
#include "platform/sdl/DesktopShareSheet.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlKeyLog.h"
#include "platform/sdl/SdlLocale.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/services/DataFolder.h"
#include "platform/services/Language.h"
#include "platform/services/SqliteStore.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebPage.h"
#include "platform/web/WebShare.h"
#include "platform/web/WebVibrator.h"
#endif
#include "presentation/ColorManager.h"
#include "save/SaveDataManager.h"
#include "scenes/Scenes.h"
#include "session/ProofRecorder.h"
#include "score/ScoreManager.h"
#include "stage/StageManager.h"

using namespace platform;

namespace {

// An installed program's assets lie in share/plimbo/assets beside its bin folder; a program run
// from its build uses the source tree's; failing both, an assets folder in the working folder.
std::string DefaultAssets() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed = self.parent_path().parent_path() / "share" / "plimbo" / "assets";
    if (std::filesystem::is_directory(installed, error)) return installed.string();
  }
  if (std::filesystem::is_directory(PLIMBO_ASSETS_DIR)) return PLIMBO_ASSETS_DIR;
  return "assets";
}

// The run's numbers, read from the loaded scene.
nlohmann::json RunFigures() {
  nlohmann::json summary;
  ScoreManager* score = ScoreManager::Instance();
  summary["score"] = score ? score->score() : 0.0f;
  summary["maxHeight"] = score ? score->maxHeight() : 0.0f;
  GameManager* gm = GameManager::Instance();
  summary["playTime"] = gm ? gm->playTime : 0.0;
  const StageManager* stage = gm ? gm->stageManager.Get() : nullptr;
  summary["stage"] = stage ? stage->stage_num : 0;
  return summary;
}

// The one line a headless run ends with.
nlohmann::json Summary(long frames, GameState state, int gameOvers, int revives, nlohmann::json figures) {
  figures["frames"] = frames;
  figures["revives"] = revives;
  figures["state"] = ToString(state);
  figures["gameOvers"] = gameOvers;
  return figures;
}

// The options of a replay: the recording's, with what only changes how it is watched kept.
std::optional<Options> ReplayOptions(const Options& given, RunRecord& record) {
  try {
    record = RunRecord::Load(given.replayFile);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return std::nullopt;
  }
  Options o = given;
  o.seed = record.seed;
  o.lang = record.lang;
  o.course = record.course;
  o.adSeconds = record.video.seconds;
  o.adInstant = record.video.instant;
  o.adFailLoad = record.video.failLoad;
  o.adFailPlay = record.video.failPlay;
  o.autoplay = false;
  o.taps.clear();
  o.untilGameOver = record.untilGameOver;
  o.daily = record.daily;
  if (o.headless && !given.dtGiven && !record.frameSeconds.empty()) {
    o.dt = record.frameSeconds.front();
    o.dtCycle = record.frameSeconds.size() > 1 ? record.frameSeconds : std::vector<float>{};
  }
  if (given.frames == 0 && o.headless) o.frames = record.frames;
  return o;
}

// What a run cost, from the end of its first drawn frame (which carries the start-up) to its
// last, for measuring one build against another.
std::string Mib(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
  return text;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class FrameStats {
 public:
  using Clock = std::chrono::steady_clock;
  FrameStats(const SdlBackend* window, Clock::time_point start) : window_(window), start_(start) {}

  void FrameDone() {
    if (frames_ < 0) {
      first_ = Clock::now();
      firstCpu_ = std::clock();
    } else if (window_) {
      calls_ += window_->lastDrawCalls();
      items_ += window_->lastDrawnItems();
      pixels_ += window_->lastDrawnPixels();
    }
    ++frames_;
  }
  // What the built-in player spent planning: a person playing costs nothing of it.
  void AddAutoplay(double cpuSeconds) {
    if (frames_ >= 0) autoplay_ += cpuSeconds;
  }

  void Report() const {
    if (frames_ <= 0) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - first_).count();
    const double cpu = static_cast<double>(std::clock() - firstCpu_) / CLOCKS_PER_SEC;
    const double n = static_cast<double>(frames_);
    char line[400];
    std::snprintf(line, sizeof line,
                  "frame stats: %ld frames in %.2f s after the first (%.1f frames/s), CPU %.3f ms a frame, %.0f ms a "
                  "second; first frame drawn %.0f ms after start; %.1f shapes and texts in %.1f draw calls and %.3f Mpx a "
                  "frame",
                  frames_, seconds, seconds > 0 ? n / seconds : 0.0, cpu * 1000 / n, seconds > 0 ? cpu * 1000 / seconds : 0.0,
                  std::chrono::duration<double, std::milli>(first_ - start_).count(), static_cast<double>(items_) / n,
                  static_cast<double>(calls_) / n,
                  pixels_ / n / 1e6);
    if (autoplay_ > 0 && seconds > 0) {
      const std::size_t used = std::strlen(line);
      std::snprintf(line + used, sizeof line - used, "; the built-in player's planning %.0f ms a second of that",
                    autoplay_ * 1000 / seconds);
    }
    Log::Info(line);
    if (!window_) return;
    std::string memory = "memory: textures " + Mib(static_cast<double>(window_->TextureBytes()));
#if defined(__GLIBC__)
    // Everything the process has taken from the heap and still holds: the game's objects, pools,
    // fonts and (on the software renderer) its textures, and what the libraries keep there too.
    const struct mallinfo2 heap = mallinfo2();
    memory += ", heap in use " + Mib(static_cast<double>(heap.uordblks + heap.hblkhd));
#endif
    Log::Info(memory);
  }

 private:
  const SdlBackend* window_;
  Clock::time_point start_, first_;
  std::clock_t firstCpu_ = 0;
  long frames_ = -1;  // the first frame is start-up, not play
  long calls_ = 0;
  long items_ = 0;
  double pixels_ = 0;
  double autoplay_ = 0;
};

// The run a session is to watch, from the file named or the text handed over; one error line when
// there is none to watch.
std::optional<RunProof> ProofToWatch(const Options& given) {
  std::string text = given.watchRun;
  const std::string name = given.watchRunFile.empty() ? "the run to watch" : "the run proof " + given.watchRunFile;
  try {
    if (text.empty()) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(given.watchRunFile, ec);
      if (ec) throw std::runtime_error("cannot read it (" + ec.message() + ")");
      if (size > RunProof::kMaxBytes) throw std::runtime_error("it is larger than the largest run proof");
      std::ifstream in(given.watchRunFile, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (!in && !in.eof()) throw std::runtime_error("cannot read it");
    }
    RunProof proof = RunProof::Parse(text);
    if (proof.simulation != SimulationVersion()) {
      throw std::runtime_error("it was played on another version of the game (" + proof.simulation + "); this one plays " +
                               SimulationVersion() + ", so it cannot be shown");
    }
    return proof;
  } catch (const std::exception& e) {
    Log::Error(name + ": " + e.what());
    return std::nullopt;
  }
}

}  // namespace

// The stage editor, with what it needs of the program: backends, the bot's collision test, and
// game sessions for playing the stage.
int RunStageEditor(const Options& given) {
  editor::EditorOptions e;
  e.stage = given.editorStage;
  e.script = given.editorScript;
  e.force = given.editorForce;
  e.check = given.editorCheck;
  e.assets = given.assetsDir.empty() ? DefaultAssets() : given.assetsDir;
  e.lang = given.lang;
  e.screenshot = given.screenshot;
  e.frames = given.frames;
  editor::Host host;
  host.headless = [] { return std::make_unique<HeadlessBackend>(1.0f / 60.0f, MakeSdlOffscreen()); };
  host.window = [&given, &e](int width, int height, std::string& error) -> std::unique_ptr<Backend> {
    SdlBackend::Options w;
    w.width = width;
    w.height = height;
    w.title = "Plimbo stage editor";
    w.assetsFolder = e.assets;
    w.vsync = given.vsync;
    auto window = SdlBackend::Create(w, error);
    // The last window's close ended SDL's events, and its watchers with them: a window opened
    // again after a play-test hears its keys only through a watch made anew.
    if (window) {
      StopKeyLog();
      StartKeyLog();
    }
    return window;
  };
  host.overlaps = BallOverlapsPart;
  host.takeKeys = [] {
    std::vector<editor::KeyPress> keys;
    for (const KeyPress& k : TakeKeyPresses()) keys.push_back({k.code, k.ctrl, k.shift});
    return keys;
  };
  host.shiftHeld = ShiftHeld;
  host.play = [&given](const editor::PlayRequest& run) {
    Options o;
    o.course = run.course;
    o.assetsDir = run.assets;
    o.autoplay = run.autoplay;
    o.showPlan = run.showPlan;
    o.startHeight = run.startHeight;
    o.lang = given.lang;
    o.dataDir = run.dataDir;
    o.adInstant = true;
    RunGame(o);
  };
  host.systemLanguage = DetectSystemLanguage(SdlPreferredLanguage);
  return editor::RunEditor(e, host);
}

int RunGame(const Options& given, std::string* runToWatch, std::string* playerToWatch) noexcept {
  if (given.editor || !given.editorCheck.empty()) {
    try {
      return RunStageEditor(given);
    } catch (const std::exception& e) {
      Log::Error(std::string("stage editor: ") + e.what());
      return 1;
    }
  }
  const auto started = FrameStats::Clock::now();
  const SdlBackend* window = nullptr;
  std::optional<FrameStats> stats;
  RunRecord replay;
  Options options = given;
  const bool replaying = !given.replayFile.empty();
  if (replaying) {
    auto o = ReplayOptions(given, replay);
    if (!o) return 2;
    options = std::move(*o);
  }
  // Watching a run: the Game scene on the proof, at its own pace, with nothing of the session's
  // own to play, keep or write.
  std::optional<RunProof> watched;
  const bool watchingRun = !replaying && (!given.watchRun.empty() || !given.watchRunFile.empty());
  if (watchingRun) {
    watched = ProofToWatch(given);
    if (!watched) return 2;
    options.scene = "Game";
    options.course = watched->course;
    options.autoplay = false;
    options.taps.clear();
    options.untilGameOver = false;
    options.recordFile.clear();
    options.proofFile.clear();
  }
  // Without a data folder the game still plays: it writes nothing to disk this session.
  // Every session has a seed, so that every session can be played again.
  if (!options.seed) options.seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
  std::string dataFolder;
  try {
    dataFolder = ResolveDataFolder(options.dataDir);
  } catch (const std::exception& e) {
    Log::Error(std::string(e.what()) + "; scores will not be kept this session");
  }
  if (!dataFolder.empty()) Log::SetFile(dataFolder + "/log.txt");
  // Closed when this function returns, after the engine below is gone: what its last answers log
  // while it waits for them at shutdown (a registration, an upload's warning) belongs in the file.
  struct LogFileCloser {
    ~LogFileCloser() { Log::SetFile(""); }
  } closeLogLast;
  if (!dataFolder.empty()) CaptureWriter::ClearLeftovers(dataFolder);
  Random::Seed(*options.seed);
  CosmeticRandom::Seed(*options.seed);
  const std::string assets = options.assetsDir.empty() ? DefaultAssets() : options.assetsDir;
  if (!std::filesystem::is_directory(assets)) {
    Log::Error("the assets folder " + assets + " does not exist");
    return 1;
  }
  RunRecord record;
  record.program = ProgramVersion();
  record.assets = HashAssetsFolder(assets);
  if (replaying) {
    if (replay.program != record.program) {
      Log::Warning("replay: recorded with program " + replay.program + ", this is " + record.program + "; the run may differ");
    }
    if (replay.assets != record.assets) {
      Log::Warning("replay: recorded with assets " + replay.assets + ", these are " + record.assets + "; the run may differ");
    }
  }

  // The store first: the window opens where the player left it.
  std::unique_ptr<KeyValueStore> store =
      dataFolder.empty() ? nullptr : SqliteStore::Open(dataFolder + "/store.sqlite");
  Settings stored(store);
  stored.Reload();

  std::unique_ptr<Backend> backend;
  if (options.headless) {
    auto headless = std::make_unique<HeadlessBackend>(options.dt, MakeSdlOffscreen(assets));
    if (!options.dtCycle.empty()) headless->SetFrameCycle(options.dtCycle);
    backend = std::move(headless);
  } else {
    std::string error;
    SdlBackend::Options windowOptions;
    windowOptions.vsync = options.vsync;
    windowOptions.renderer = options.renderer == Options::Renderer::Gl         ? SdlBackend::Renderer::Gl
                             : options.renderer == Options::Renderer::Software ? SdlBackend::Renderer::Software
                                                                               : SdlBackend::Renderer::Auto;
    windowOptions.assetsFolder = assets;
    windowOptions.placement = stored.window();
#ifdef __EMSCRIPTEN__
    // The page's full screen waits for the first press (a browser grants it only during one).
    if (stored.Get(Settings::Toggle::FullScreen)) web::PageBackend::StartFullScreen();
#else
    windowOptions.fullScreen = stored.Get(Settings::Toggle::FullScreen);
#endif
    auto sdl = SdlBackend::Create(windowOptions, error);
    window = sdl.get();
    backend = std::move(sdl);
    if (!backend) {
      Log::Error(error + " (try --headless)");
      return 1;
    }
#ifdef __EMSCRIPTEN__
    backend = std::make_unique<web::PageBackend>(std::move(backend));
#endif
  }

  Engine engine(*backend);
  Services& services = engine.services();
  if (!options.headless) services.audio = OpenSdlAudio();
  // A connected game controller rumbles even without a window.
  services.vibrator = std::make_unique<ControllerVibrator>();
  services.dataFolder = dataFolder;
  services.assets = std::make_unique<AssetStore>(assets);
  if (!dataFolder.empty()) services.analytics = std::make_unique<JsonLinesAnalytics>(dataFolder + "/analytics.jsonl");
  RewardedVideo::Settings& ad = services.rewardedVideo->settings();
  ad.videoSeconds = options.adSeconds;
  ad.finishAtOnce = options.adInstant;
  ad.failLoad = options.adFailLoad;
  ad.failPlay = options.adFailPlay;
  // In a window the share sheet is the game's own; headless, a share is one log line.
  if (!options.headless) services.share = std::make_unique<DesktopShareSheet>(engine, DesktopShareSheet::Settings{});
#ifdef __EMSCRIPTEN__
  services.vibrator = std::make_unique<web::WebVibrator>();
  if (!options.headless) {
    services.share = web::MakePageShare(engine, [&engine](std::unique_ptr<ShareSheetActions> actions) {
      return std::make_unique<DesktopShareSheet>(engine, DesktopShareSheet::Settings{}, std::move(actions));
    });
  }
#endif
  // Without a store file the game still plays; its saved data then lasts this session only.
  if (store) services.store = host::KeepWrites(std::move(store));
  Settings& settings = services.settings;
  settings.Reload();
  settings.SetSystemLanguage(DetectSystemLanguage(SdlPreferredLanguage));
  if (!options.lang.empty()) {
    settings.OverrideLanguage(options.lang == "ja" ? Settings::Language::Japanese : Settings::Language::English);
  }
  if (options.mute) {
    settings.Override(Settings::Toggle::SoundEffects, false);
    settings.Override(Settings::Toggle::Music, false);
  }
  services.language = settings.SpokenLanguage();
  // A run from part way up is practice: what it scores is no course's, so it neither becomes the
  // player's best nor goes to the board. It plays on copies, as a watched run does.
  const bool practice = options.startHeight.has_value();
  // A watched run's board is one in memory: the real one is not even opened, since opening a
  // board's file may write to it.
  if (!watchingRun && !practice) services.mobileBackend = CreateMobileBackend(options, dataFolder, *services.store, assets);
  // A replay plays on copies: the player's saved data, ranking, pictures and analytics stay as
  // they are.
  if (watchingRun || practice) RunWatch::UseCopies(services);
  if (replaying) {
    auto scratch = std::make_unique<MemoryKeyValueStore>();
    WriteSavedScores(replay.savedAtStart, *scratch);
    services.store = std::move(scratch);
    auto board = std::make_unique<LocalMobileBackend>();
    // The course of the day the session was played on, not the day it is watched on.
    if (!replay.dailyDay.empty()) {
      board->FixDaily({replay.dailyDay, replay.dailySeed, "daily:" + replay.dailyDay, replay.dailySecondsLeft});
    }
    services.mobileBackend = std::move(board);
    services.analytics = std::make_unique<NullAnalytics>();
    services.dataFolder.clear();
  }
  services.course = options.course;
  record.seed = *options.seed;
  record.lang = options.lang;
  record.course = options.course;
  if (options.headless) record.frameSeconds = options.dtCycle.empty() ? std::vector<float>{options.dt} : options.dtCycle;
  record.untilGameOver = options.untilGameOver;
  record.video = {options.adSeconds, options.adInstant, options.adFailLoad, options.adFailPlay};
  record.savedAtStart = ReadSavedScores(*services.store);
  RunRecorder recorder(engine, record);
  if (replaying) QueueRecordedInput(engine, replay);
  bool watchAsked = false, skipAsked = false;
  // A watch is a session of its own, which the desktop starts after this one; a page has no next
  // session to start, so it does not offer one.
#ifdef __EMSCRIPTEN__
  constexpr bool kWatchesInSessionsOfTheirOwn = false;
#else
  constexpr bool kWatchesInSessionsOfTheirOwn = true;
#endif
  if (kWatchesInSessionsOfTheirOwn && !options.headless && !replaying && !watchingRun && !dataFolder.empty()) {
    services.watchReplay = [&watchAsked] { watchAsked = true; };
  }
  // The board's runs are watched in a session of their own, as a replay is; this one is left
  // for it, and the program comes back to the board after.
  std::string runAsked, playerAsked;
  if (kWatchesInSessionsOfTheirOwn && !options.headless && !replaying && !watchingRun) {
    RankingManager::watchRun = [&runAsked, &playerAsked](const RunProof& p, const std::string& player) {
      runAsked = p.Write();
      playerAsked = player;
    };
  }
  struct Unhook {
    ~Unhook() { RankingManager::watchRun = nullptr; }
  } unhook;
  // Watching a replay in a window: the viewer's own input plays nothing; Escape, S or the pill
  // skips to the end, and closing the window still quits.
  ReplayControls controls;
  if ((replaying || watchingRun) && !options.headless) {
    controls.Attach(engine, skipAsked, watchingRun ? options.watchRunName : std::string());
    if (replaying) controls.EndAtLastGameOver(replay);
  }

  std::string lastProof;
  const Subscription proofs = ProofRecorder::gameOver.Subscribe([&lastProof](const RunProof& p) { lastProof = p.Write(); });

  GameState lastState = GameState::Start;
  int gameOvers = 0;
  int revives = 0;
  bool endNow = false;
  nlohmann::json figuresAtEnd;
  const Subscription watching = GameManager::stateChanged.Subscribe([&](GameState s) {
    lastState = s;
#ifdef __EMSCRIPTEN__
    web::KeepScreenOn(s == GameState::Play);
#endif
    if (s == GameState::Revive) ++revives;
    if (s == GameState::GameOver) {
      ++gameOvers;
      // The game-over handling may reload the scene in this same frame: keep the run's numbers.
      if (options.untilGameOver) {
        endNow = true;
        figuresAtEnd = RunFigures();
      }
    }
  });

  // A run from part way up: the ball and the view are moved as the driver starts, before it lays
  // the course, so that the score counts from there and the obstacles start under the view they
  // are met in. Every run of the session starts there, a played-again one too.
  Subscription startHigher;
  if (options.startHeight) {
    startHigher = GameManager::runStarting.Subscribe([&engine, y = *options.startHeight] {
      GameObject* player = engine.scene().FindWithTag("Player");
      if (!player) return;
      const Vec3 was = player->transform().position();
      player->transform().setPosition({was.x, y, was.z});
      if (Camera* camera = Camera::Main()) {
        const Vec3 view = camera->transform().position();
        camera->transform().setPosition({view.x, view.y + (y - was.y), view.z});
      }
    });
  }

  if (options.highContrast) settings.Override(Settings::Toggle::HighContrast, true);
  const bool daily = options.daily && !watchingRun && !practice;
  // The first frame never waits for the network: the title comes up on the usual course and is
  // built again on today's as soon as the board has said which. A board that answers at once (the
  // embedded one, a replay's) is heard before the first frame, and the first run is today's.
  DailyCourseManager::chooseWhenKnown = daily;
  if (daily) {
    DailyCourseManager::Fetch();
    services.mobileBackend->Poll();
    if (DailyCourseManager::Today()) {
      DailyCourseManager::Choose(true);
      DailyCourseManager::chooseWhenKnown = false;
    }
  }
  RegisterGameContent(engine);
  if (!engine.HasScene(options.scene)) {
    Log::Error("no scene named \"" + options.scene + "\" (try Game or Ranking)");
    return 2;
  }
  std::optional<RunWatch> watch;
  if (watchingRun) watch.emplace(engine, *watched, options.watchRunName);
  else engine.LoadScene(options.scene);

  long limit = options.frames;
  if (limit == 0 && options.headless && !watchingRun) {
    limit = options.untilGameOver ? Options::kUntilGameOverLimit : Options::kDefaultHeadlessFrames;
  }
  if (options.frameStats) stats.emplace(window, started);
  AutoPlayer autoplayer({options.botReaction, options.botNoise, *options.seed});
  // The bot's plan, drawn as dots over the world while it plays: each a physics step further on,
  // fading with time. Only when asked, so that the bot's ordinary play plans once a decision.
  struct PlanDrawer {
    Engine& engine;
    int id = -1;
    ~PlanDrawer() {
      if (id >= 0) engine.RemoveScreenDrawer(id);
    }
  } planDrawer{engine};
  if (options.autoplay && options.showPlan) {
    autoplayer.bot().KeepPlan(true);
    planDrawer.id = engine.AddScreenDrawer([&autoplayer, &lastState](DrawList& list) {
      static const Shape dot = Shape::Circle();
      const std::vector<Vec2>& plan = autoplayer.bot().plan();
      if (lastState != GameState::Play) return;
      for (std::size_t i = 1; i < plan.size(); i += 2) {
        const float fade = 1.0f - 0.7f * static_cast<float>(i) / static_cast<float>(plan.size());
        DrawItem d;
        d.shape = &dot;
        d.center = plan[i];
        d.size = {0.11f, 0.11f};
        d.color = {0.1f, 0.1f, 0.15f, 0.8f * fade};
        list.world.push_back(d);
        d.size = {0.07f, 0.07f};
        d.color = {1, 0.95f, 0.3f, fade};
        list.world.push_back(d);
      }
    });
  }
  std::size_t nextTap = 0;
  long frames = 0;
  // A replay in a window lasts as long as the session it shows.
  const double replayEnds = replaying && !options.headless ? replay.seconds : 0;
  std::string published;
  host::RunFrameLoop([&] {
    if (engine.quitRequested() || endNow || (limit != 0 && frames >= limit) ||
        (replayEnds > 0 && Time::unscaledTime() >= replayEnds) || watchAsked || skipAsked || !runAsked.empty() ||
        (watch && watch->Over())) {
      if (stats) stats->Report();
      return false;
    }
    // The bot asked to play today's course waits at the title until the board has answered (the
    // frames go on meanwhile); a player may start a usual run before it comes.
    const bool dayOnItsWay = DailyCourseManager::chooseWhenKnown && DailyCourseManager::Asking();
    // A headless frame takes no time of its own: unpaused, the wait would spend the session's
    // frames before the answer had a chance to come.
    if (dayOnItsWay && options.headless) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (options.autoplay && !dayOnItsWay) {
      const double before = stats ? ThreadCpuSeconds() : 0;
      autoplayer.Step(engine);
      if (stats) stats->AddAutoplay(ThreadCpuSeconds() - before);
    }
    // Dated: each acts at the physics step its time falls in, whatever the frame rate.
    while (nextTap < options.taps.size() && options.taps[nextTap] <= Time::unscaledTime() + 1.0) {
      InputEvent tap;
      tap.kind = InputEvent::Kind::PointerDown;
      tap.position = {0.5f, 0.42f};
      tap.time = options.taps[nextTap];
      engine.QueueInput(tap);
      ++nextTap;
    }
    if (!options.screenshot.empty() && limit != 0 && frames + 1 == limit) {
      engine.RequestCapture(options.screenshot);
    }
    engine.Iterate();
    if (stats) stats->FrameDone();
    ++frames;
    if (host::WantsFigures()) {
      nlohmann::json figures = RunFigures();
      figures["state"] = ToString(lastState);
      figures["best"] = SaveDataManager::HighScore();
      figures["gameOvers"] = gameOvers;
      figures["revives"] = revives;
      std::string text = figures.dump();
      if (text != published) host::PublishFigures(published = std::move(text));
    }
    return true;
  });
  // A run that ended early (game over, quit) still owes its picture: one more frame, captured.
  if (!options.screenshot.empty() && (limit == 0 || frames < limit)) {
    engine.RequestCapture(options.screenshot);
    engine.Iterate();
    ++frames;
  }
  // The picture asked for last is written on a worker: it is on disk before the program ends.
  engine.FinishCaptures();
  if (auto placement = backend->windowPlacement()) settings.SetWindow(*placement);
  record.frames = frames;
  record.seconds = Time::unscaledTime();
  record.daily = options.daily;
  if (auto course = DailyCourseManager::FirstCourse()) {
    record.dailyDay = course->day;
    record.dailySeed = course->seed;
    record.dailySecondsLeft = course->secondsLeft;
  }
  record.summary = Summary(frames, lastState, gameOvers, revives, endNow ? figuresAtEnd : RunFigures());
  if (options.headless) {
    std::printf("%s\n", record.summary.dump().c_str());
    std::fflush(stdout);
  }
  bool recordFailed = false;
  if (replaying) {
    const std::string difference = CompareWithRecord(replay, record);
    if (difference.empty()) Log::Info("replay: the same run as recorded");
    else Log::Warning("replay: the run differs from the recording: " + difference);
  } else if (!watchingRun) {
    std::string why;
    if (!options.recordFile.empty() && !record.Save(options.recordFile, &why)) {
      Log::Error("cannot write the replay " + options.recordFile + ": " + why);
      recordFailed = true;
    }
    if (!options.proofFile.empty()) {
      if (lastProof.empty()) {
        Log::Warning("no run came to a game over: " + options.proofFile + " is not written");
      } else if (!WriteWhole(options.proofFile, [&lastProof](std::ostream& out) { out << lastProof << '\n'; }, &why)) {
        Log::Error("cannot write the run proof " + options.proofFile + ": " + why);
        recordFailed = true;
      }
    }
    // A run from part way up would be played again from the bottom: it is no session to replay.
    if (!dataFolder.empty() && !options.startHeight && !record.Save(dataFolder + "/last-run.json", &why)) {
      Log::Warning("cannot write " + dataFolder + "/last-run.json: " + why);
    }
  }
  if (watchAsked && !engine.quitRequested()) return kStatusWatchReplay;
  if (!runAsked.empty() && !engine.quitRequested()) {
    if (runToWatch) *runToWatch = std::move(runAsked);
    if (playerToWatch) *playerToWatch = std::move(playerAsked);
    return kStatusWatchRun;
  }
  if (watchingRun && !options.headless && !engine.quitRequested()) return kStatusRunWatched;
  if (replaying && !options.headless && !engine.quitRequested()) return kStatusReplayWatched;
  return recordFailed ? 1 : 0;
}
