#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"

namespace platform {
namespace {
Engine* current = nullptr;
constexpr int kMaxPhysicsStepsPerFrame = 20;  // a capped frame (1/3 s) needs 17
// The margin by which an event dated on a step's boundary belongs to the step that starts
// there, whatever rounding the frame times brought.
constexpr double kBoundaryMargin = 1e-6;
}  // namespace

bool Input::KeyDown(Key key) { return std::find(pressed_.begin(), pressed_.end(), key) != pressed_.end(); }

Engine::Engine(Backend& backend) : backend_(backend), scene_(std::make_unique<Scene>()) {
  current = this;
  Time::state_ = {0, 0, 1, 0, 0, 0};
  Input::pressed_.clear();
  // Room for a busy frame's input up front, so that the first press of a run does not allocate.
  events_buffer_.reserve(32);
  eventTimes_.reserve(32);
  queued_.reserve(32);
  due_.reserve(32);
}

Engine::~Engine() {
  // Their callbacks may reach into the scene, so they run while it still stands: the last
  // captures, then the online answers still owed (a best score sent just before quitting, a
  // registration under way, whose identifier the device must keep).
  captureWriter_.Finish();
  if (services_.mobileBackend) services_.mobileBackend->Finish(MobileBackend::kShutdownBudget);
  scene_->Unload("");
  // Objects kept across loads go last.
  for (GameObject* root : std::vector<GameObject*>(scene_->roots())) scene_->Remove(*root);
  scene_->FlushRemovals();
  if (current == this) current = nullptr;
}

Engine* Engine::Running() { return current; }

Engine& Engine::Current() {
  if (!current) throw std::logic_error("no engine is running");
  return *current;
}

void Engine::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

void Engine::RegisterTemplate(Template templ) {
  std::string name = templ.name;
  templates_[std::move(name)] = std::move(templ);
}

const Template* Engine::FindTemplate(std::string_view name) const {
  auto it = templates_.find(std::string(name));
  return it == templates_.end() ? nullptr : &it->second;
}

const Template& Engine::GetTemplate(std::string_view name) const {
  if (const Template* t = FindTemplate(name)) return *t;
  throw std::runtime_error("no template named \"" + std::string(name) + "\"");
}

void Engine::LoadScene(std::string name) {
  if (!scenes_.contains(name)) {
    Log::Error("no scene named \"" + name + "\"");
    return;
  }
  pendingScene_ = std::move(name);
  hasPendingScene_ = true;
  if (!inFrame_) ApplySceneLoad();
}

void Engine::ApplySceneLoad() {
  if (!hasPendingScene_) return;
  hasPendingScene_ = false;
  const std::string name = pendingScene_;
  scene_->Unload(name);
  accumulator_ = 0;
  scene_->BeginBatch();
  try {
    scenes_.at(name)(*scene_);
  } catch (const std::exception& e) {
    Log::Error("scene " + name + ": " + e.what());
  }
  scene_->EndBatch();
}

void Engine::RequestCapture(std::string path, std::function<void(bool)> done) {
  captures_.push_back({std::move(path), std::move(done)});
}

void Engine::FinishCaptures() { captureWriter_.Finish(); }

int Engine::AddEventFilter(EventFilter filter) { return filters_.Add(nextHookId_++, std::move(filter)); }
void Engine::RemoveEventFilter(int id) { filters_.Remove(id); }
int Engine::AddScreenDrawer(ScreenDrawer drawer) { return drawers_.Add(nextHookId_++, std::move(drawer)); }
void Engine::RemoveScreenDrawer(int id) { drawers_.Remove(id); }
int Engine::AddFrameHook(FrameHook hook) { return frameHooks_.Add(nextHookId_++, std::move(hook)); }
void Engine::RemoveFrameHook(int id) { frameHooks_.Remove(id); }

namespace {
double QueueTime(const InputEvent& e) { return e.time < 0 ? -1.0 : e.time; }
}  // namespace

void Engine::QueueInput(InputEvent event) {
  // An event of no time would never be due; it would only hold up the ones behind it.
  if (std::isnan(event.time)) return;
  // The storage is reused: what the frames have taken goes once it is at least half of it.
  if (queued_.size() == queued_.capacity() && queuedHead_ > 0 && queuedHead_ * 2 >= queued_.size()) {
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(queuedHead_));
    queuedHead_ = 0;
  }
  const double time = QueueTime(event);
  Queued q{std::move(event), nextQueued_++};
  // Nearly always in time order already: then it only goes on the end.
  if (queued_.size() == queuedHead_ || QueueTime(queued_.back().event) <= time) {
    queued_.push_back(std::move(q));
    return;
  }
  const auto at = std::upper_bound(queued_.begin() + static_cast<std::ptrdiff_t>(queuedHead_), queued_.end(), time,
                                   [](double t, const Queued& e) { return t < QueueTime(e.event); });
  queued_.insert(at, std::move(q));
}

void Engine::CollectEvents(double realStart, double realEnd) {
  Input::pressed_.clear();
  events_buffer_.clear();
  eventTimes_.clear();
  nextEvent_ = 0;
  backend_.PollEvents(events_buffer_);
  if (inputSource_) inputSource_(realEnd + 1e-9, events_buffer_);
  // Dated input for a later frame waits; everything else joins this frame behind the backend's,
  // in the order it was queued.
  due_.clear();
  while (queuedHead_ < queued_.size() && queued_[queuedHead_].event.time <= realEnd + 1e-9) {
    due_.push_back(std::move(queued_[queuedHead_++]));
  }
  if (queuedHead_ == queued_.size()) {
    queued_.clear();
    queuedHead_ = 0;
  }
  const auto byOrder = [](const Queued& a, const Queued& b) { return a.order < b.order; };
  if (!std::is_sorted(due_.begin(), due_.end(), byOrder)) std::sort(due_.begin(), due_.end(), byOrder);
  for (Queued& q : due_) events_buffer_.push_back(std::move(q.event));
  // Real time maps onto this frame's stretch of scaled time, which a time scale or the cap on a
  // long frame makes shorter: an event keeps its place within the frame.
  const double scaledEnd = Time::time();
  const double scaledStart = scaledEnd - Time::deltaTime();
  const double realSpan = realEnd - realStart;
  bool ordered = true;
  for (const InputEvent& e : events_buffer_) {
    const double share = (e.time < 0 || realSpan <= 0) ? 0.0 : std::clamp((e.time - realStart) / realSpan, 0.0, 1.0);
    const double at = scaledStart + share * (scaledEnd - scaledStart);
    if (!eventTimes_.empty() && at < eventTimes_.back()) ordered = false;
    eventTimes_.push_back(at);
  }
  if (ordered) return;
  // Rare (undated events behind dated ones). Sorted by time, then place: equal times stay in
  // arrival order, and a frame that takes many events at once (a replay's burst) costs n log n.
  const std::size_t n = events_buffer_.size();
  sortKeys_.clear();
  for (std::size_t i = 0; i < n; ++i) sortKeys_.emplace_back(eventTimes_[i], i);
  std::sort(sortKeys_.begin(), sortKeys_.end());
  sortScratch_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    eventTimes_[i] = sortKeys_[i].first;
    sortScratch_.push_back(std::move(events_buffer_[sortKeys_[i].second]));
  }
  events_buffer_.swap(sortScratch_);
}

void Engine::DispatchEventsBefore(double scaledTime) {
  if (nextEvent_ >= events_buffer_.size() || eventTimes_[nextEvent_] >= scaledTime) return;
  // The filters as they stand at the first event of a batch see the whole batch.
  filters_.SnapshotInto(filterWalk_);
  for (; nextEvent_ < events_buffer_.size() && eventTimes_[nextEvent_] < scaledTime; ++nextEvent_) {
    const InputEvent& e = events_buffer_[nextEvent_];
    bool consumed = false;
    for (const auto& filter : filterWalk_) {
      if ((consumed = (*filter)(e))) break;
    }
    if (!consumed) Dispatch(e);
  }
}

void Engine::Dispatch(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Quit:
      quit_ = true;
      break;
    case InputEvent::Kind::PointerDown:
      events_.PointerDown(e.position, e.pointer);
      break;
    case InputEvent::Kind::KeyDown:
      // The desktop's own keys for full screen, in every scene and state; they are nothing else.
      if (e.key == Key::F11 || (e.key == Key::Return && e.alt)) {
        services_.settings.Flip(Settings::Toggle::FullScreen);
        break;
      }
      Input::pressed_.push_back(e.key);
      if (e.key == Key::Space || e.key == Key::PadSouth) events_.KeyTap();
      if (e.key == Key::Escape) quit_ = true;
      break;
    case InputEvent::Kind::FocusLost:
      focusLost.Invoke();
      break;
    default:
      break;
  }
}

void Engine::ApplyWindowSettings() {
  const bool wanted = services_.settings.Get(Settings::Toggle::FullScreen);
  if (appliedFullScreen_ == wanted) return;
  appliedFullScreen_ = wanted;
  backend_.SetFullScreen(wanted);
}

void Engine::StepPhysics() {
  accumulator_ += Time::deltaTime();
  constexpr double kStep = Time::kFixedDeltaTime;
  int steps = 0;
  // The tolerance keeps a frame of exactly 0.02 s (or 1/50 s sums) from losing its step to rounding.
  while (accumulator_ >= kStep - 1e-7 && steps < kMaxPhysicsStepsPerFrame) {
    const double stepStart = Time::time() - accumulator_;
    DispatchEventsBefore(stepStart + kStep - kBoundaryMargin);
    if (stepHook_) stepHook_(stepCount_);
    scene_->RunPendingStarts();
    renderer_.BeginStep();
    scene_->RunFixedUpdate();
    physics_.Step(Time::kFixedDeltaTime);
    accumulator_ -= kStep;
    ++steps;
    ++stepCount_;
  }
  if (steps == kMaxPhysicsStepsPerFrame) accumulator_ = 0;
  if (steps > 0) renderer_.EndSteps();
  // The rest act at the next step, the one their time falls in.
  DispatchEventsBefore(std::numeric_limits<double>::infinity());
  interpolation_ = static_cast<float>(std::clamp(accumulator_ / kStep, 0.0, 1.0));
}

void Engine::Draw() {
  if (!backend_.WantsDraw(!captures_.empty())) return;
  drawList_.Clear();
  if (Camera* cam = Camera::Main()) {
    renderer_.BuildWorld(*cam, drawList_, interpolation_);
  } else {
    drawList_.background = {0, 0, 0, 1};
  }
  drawers_.CallEach(drawList_);
  backend_.Draw(drawList_);
  capturing_.swap(captures_);
  for (Capture& c : capturing_) {
    FrameImage image;
    if (backend_.ReadLastFrame(image)) {
      Backend* backend = &backend_;
      captureWriter_.Write(
          std::move(image), std::move(c.path),
          [backend](const FrameImage& frame, const std::string& to) { return backend->WritePng(frame, to); },
          std::move(c.done));
      continue;
    }
    // A backend that cannot hand its frame over writes it here, still never half under its name.
    const bool ok = CaptureWriter::WriteAndRename(c.path, [this](const std::string& to) { return backend_.SaveLastFrame(to); });
    if (!ok) Log::Warning("cannot write the screen capture " + c.path);
    if (c.done) c.done(ok);
  }
  capturing_.clear();
  backend_.Present();
}

void Engine::Iterate() {
  inFrame_ = true;
  const float real = std::min(std::max(backend_.FrameSeconds(), 0.0f), Time::kMaxFrameSeconds);
  Time::State& t = Time::state_;
  t.unscaledDeltaTime = real;
  t.deltaTime = real * t.timeScale;
  t.time += t.deltaTime;
  t.unscaledTime += real;
  ++t.frameCount;

  // The one point of the frame where backend completions run: first, before anything of this
  // frame can make a request, so that every answer comes in a later frame than its request and
  // finds the scene as the previous frame left it. Whichever backend the program installs is
  // the one polled.
  if (services_.mobileBackend) services_.mobileBackend->Poll();
  scene_->RunPendingStarts();
  CollectEvents(t.unscaledTime - real, t.unscaledTime);
  // What falls in the first step, or before it, comes first, as it always has.
  DispatchEventsBefore(t.time - accumulator_ - t.deltaTime + Time::kFixedDeltaTime - kBoundaryMargin);
  ApplyWindowSettings();
  captureWriter_.Deliver();
  if (!frameHooks_.empty()) {
    frameHooks_.SnapshotInto(hookWalk_);
    for (const auto& hook : hookWalk_) (*hook)(real);
  }
  background_.Deliver();
  StepPhysics();
  scene_->RunPendingStarts();
  scene_->RunUpdate();
  scene_->RunSequences();
  scene_->TickRemovalTimers(t.deltaTime);
  Draw();
  scene_->FlushRemovals();
  inFrame_ = false;
  ApplySceneLoad();
}

}  // namespace platform
