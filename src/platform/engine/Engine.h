#pragma once

// platform/: the engine layer, portable and unaware of the game. core/ (objects, scenes, handles,
// listeners, sequences; nothing above it), engine/ (this frame loop and the service registry),
// physics/, render/, ui/, audio/, services/; the backends sdl/, headless/, net/ and web/ are the only
// folders that include their libraries, and only the program picks them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Backend.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/core/BackgroundWork.h"
#include "platform/core/CallbackList.h"
#include "platform/core/Listeners.h"
#include "platform/core/Scene.h"
#include "platform/engine/CaptureWriter.h"
#include "platform/engine/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "platform/services/Analytics.h"
#include "platform/services/AssetStore.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/LocalMobileBackend.h"
#include "platform/services/NativeShare.h"
#include "platform/services/RewardedVideo.h"
#include "platform/services/Settings.h"
#include "platform/services/Vibrator.h"
#include "platform/ui/EventSystem.h"

namespace platform {

// The one registry of outside services, each behind its interface, owned by the running engine and
// reached through Engine::Current().services(). Every entry starts as a stand-in that works
// offline on one machine, so tests and a bare engine need no set-up; the program replaces entries
// at start-up. Entries are never null.
//
// Adding a service: declare its interface and its stand-in under platform/services/ (a real
// implementation that needs a library goes in that library's backend folder), add one field
// here with the stand-in as its default, and let the program put the real one in. A service that
// must deliver on the main thread polls from a frame hook (AddFrameHook), added by its
// constructor or by the program. The scene is gone before any entry is destroyed.
struct Services {
  std::string dataFolder;   // empty: nothing is written to disk
  // "ja" or "en": the device's language as the game sees it (Japanese, or English for any other).
  std::string language = "en";
  std::unique_ptr<Analytics> analytics = std::make_unique<NullAnalytics>();
  std::unique_ptr<KeyValueStore> store = std::make_unique<MemoryKeyValueStore>();
  // The player's choices, kept in `store`; call Reload after replacing the store.
  Settings settings{store};
  std::unique_ptr<AssetStore> assets = std::make_unique<AssetStore>("assets");
  std::unique_ptr<RewardedVideo> rewardedVideo = std::make_unique<RewardedVideo>();
  // The online ranking's client, polled at the start of every frame (see Engine). The stand-in
  // keeps its records in memory; the program puts the configured backend here.
  std::unique_ptr<MobileBackend> mobileBackend = std::make_unique<LocalMobileBackend>();
  std::unique_ptr<NativeShare> share = std::make_unique<LoggedShare>();
  // The stages of the course's first groups by name (an asset's file name without ".json"), in
  // order; the randomizer draws the rest. For proving courses and for tools; empty in play.
  std::vector<std::string> course;
  // Leaves the session to show its replay; empty where the program cannot (headless, tests).
  std::function<void()> watchReplay;
  // Sound output: until the program opens a device, a silent one that keeps a real one's timing,
  // so that a run without sound behaves the same.
  std::unique_ptr<AudioDevice> audio = std::make_unique<HeadlessAudioDevice>();
  std::unique_ptr<Vibrator> vibrator = std::make_unique<LogVibrator>();
};

// The frame loop. One frame, Iterate():
//   the mobile backend's Poll (its completions run here and nowhere else), pending starts, input
//   events up to the end of the first physics step, frame hooks, completions of finished
//   background work, fixed physics steps (0.02 s of scaled time, accumulated; each: the events
//   whose time falls in it, FixedUpdate, a world step), the events after the last step, frame
//   steps, sequences, draw (world sprites interpolated between the last two physics states) and
//   screen captures, delayed and deferred removals, then a requested scene load.
// Whatever decides a run runs in FixedUpdate, so that the same dated input gives the same run at
// any frame rate; frame steps are for looks and the user interface.
// Only one engine exists at a time; Current() reaches it from components.
class Engine {
 public:
  using SceneBuilder = std::function<void(Scene&)>;

  explicit Engine(Backend& backend);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  // The running engine, or null outside one (a plain unit test).
  static Engine* Running();

  Scene& scene() { return *scene_; }
  PhysicsWorld& physics() { return physics_; }
  Renderer& renderer() { return renderer_; }
  EventSystem& events() { return events_; }
  Backend& backend() { return backend_; }
  Services& services() { return services_; }
  // Work off the main thread whose completions run in a later frame, after the frame hooks.
  BackgroundWork& background() { return background_; }

  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return scenes_.contains(name); }
  void RegisterTemplate(Template templ);
  // Throws std::runtime_error naming the template when there is none of that name.
  const Template& GetTemplate(std::string_view name) const;
  const Template* FindTemplate(std::string_view name) const;

  // Loads a scene by name at the end of this frame (at once when called outside a frame). Objects
  // kept across loads stay; everything else is removed first.
  void LoadScene(std::string name);
  void ReloadScene() { LoadScene(scene_->name()); }

  void Iterate();
  void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Input raised by the program itself (tests, the autoplayer), handled like the backend's own
  // events: an undated one in the next frame, a dated one in the frame whose real time reaches
  // its time, at the physics step that time falls in. Events of one frame keep the order they
  // were queued in; a frame takes only its own from the queue, however many wait.
  void QueueInput(InputEvent event);
  // Dated input handed over as its time comes (a replay's), so that the engine never holds more
  // than a frame's share of it: asked once a frame to append every event dated up to `realEnd`,
  // in its own order. Its events follow the backend's and precede the queued ones. Empty: none.
  using InputSource = std::function<void(double realEnd, std::vector<InputEvent>& out)>;
  void SetInputSource(InputSource source) { inputSource_ = std::move(source); }
  // How far scaled time has run past the last physics step, as a share of a step (0..1): where
  // the drawn frame lies between the last two physics states.
  float interpolation() const { return interpolation_; }
  // Physics steps run since the engine was made: the clock a run is decided on.
  long stepCount() const { return stepCount_; }
  // Called before each physics step, right after the input that falls in it, with the step's
  // number (stepCount() as it stands): where a recorded run's actions are played again on the
  // step they were taken on, whatever the frame rate. Empty: none.
  using StepHook = std::function<void(long step)>;
  void SetStepHook(StepHook hook) { stepHook_ = std::move(hook); }
  // Writes the next drawn frame to `path` as a PNG, then calls `done` with the outcome. The frame
  // is read at the end of its drawing; the file is encoded on a worker and appears under `path`
  // only once complete, and `done` runs on the main thread, in the first frame after that (or in
  // FinishCaptures).
  void RequestCapture(std::string path, std::function<void(bool)> done = {});
  // Waits until every capture asked for is on disk and has had its callback.
  void FinishCaptures();

  // Called with every event before the engine routes it; returning true consumes it. Used by
  // overlays such as text input.
  using EventFilter = std::function<bool(const InputEvent&)>;
  int AddEventFilter(EventFilter filter);
  void RemoveEventFilter(int id);
  // Fills screen layers of the frame's draw list (UI canvases register one).
  using ScreenDrawer = std::function<void(DrawList&)>;
  int AddScreenDrawer(ScreenDrawer drawer);
  void RemoveScreenDrawer(int id);

  // Runs once per frame, after input and before the physics steps: services that deliver their
  // events on the main thread (a simulated ad, network completions) advance here.
  using FrameHook = std::function<void(float realSeconds)>;
  int AddFrameHook(FrameHook hook);
  void RemoveFrameHook(int id);

  // Window focus lost or the app sent to the background.
  // Listeners are told in the order they were added, while the frame's input is handled.
  Action focusLost;

 private:
  // Takes in the frame's events and dates each in scaled time; then dispatches them in order,
  // up to a point of scaled time.
  void CollectEvents(double realStart, double realEnd);
  void DispatchEventsBefore(double scaledTime);
  void Dispatch(const InputEvent& e);
  void StepPhysics();
  void Draw();
  void ApplySceneLoad();
  void ApplyWindowSettings();

  Backend& backend_;
  PhysicsWorld physics_;
  Renderer renderer_;
  EventSystem events_;
  std::unique_ptr<Scene> scene_;
  std::unordered_map<std::string, SceneBuilder> scenes_;
  std::unordered_map<std::string, Template> templates_;
  // Queued input in time order (undated first), equal times in the order queued, read from
  // queuedHead_; `order` restores the queueing order among the events a frame takes.
  struct Queued {
    InputEvent event;
    std::uint64_t order;
  };
  std::vector<Queued> queued_;
  std::size_t queuedHead_ = 0;
  std::uint64_t nextQueued_ = 0;
  std::vector<Queued> due_;  // the frame's share of queued_, reused
  InputSource inputSource_;
  StepHook stepHook_;
  std::vector<InputEvent> events_buffer_;
  std::vector<double> eventTimes_;  // scaled time of each event of events_buffer_
  std::vector<std::pair<double, std::size_t>> sortKeys_;  // reused by a frame's out-of-order sort
  std::vector<InputEvent> sortScratch_;
  std::size_t nextEvent_ = 0;
  float interpolation_ = 0;
  long stepCount_ = 0;
  struct Capture {
    std::string path;
    std::function<void(bool)> done;
  };
  std::vector<Capture> captures_;
  std::vector<Capture> capturing_;  // the frame's captures, taken from captures_ as it draws
  CaptureWriter captureWriter_;
  // One id sequence over all three, so that an id names one callback whichever list holds it.
  CallbackList<EventFilter> filters_;
  CallbackList<ScreenDrawer> drawers_;
  CallbackList<FrameHook> frameHooks_;
  CallbackList<EventFilter>::Walk filterWalk_;
  CallbackList<FrameHook>::Walk hookWalk_;
  int nextHookId_ = 1;
  DrawList drawList_;
  std::string pendingScene_;
  bool hasPendingScene_ = false;
  bool inFrame_ = false;
  bool quit_ = false;
  std::optional<bool> appliedFullScreen_;
  double accumulator_ = 0;
  BackgroundWork background_;
  // Last, so that it goes first: services hook themselves into the lists above.
  Services services_;
};


}  // namespace platform
