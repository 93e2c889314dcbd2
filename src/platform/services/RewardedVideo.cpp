/*
 * Simulates a rewarded video with a small state machine: Load starts a timer, Play starts another,
 * and the engine's frame hook advances both in Tick. Outcomes are not reported where they happen;
 * they are parked in `pending_` and handed to the callbacks by Deliver at the start of a later
 * Tick. While the state is Playing, the event filter holds input back from the game and the screen
 * drawer paints over it; in the other states both do nothing. Attach or Initialize has to come
 * first, since without the frame hook no timer runs and no event arrives.
 */
#include "platform/services/RewardedVideo.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/engine/Engine.h"

namespace platform {
namespace {
// The close control's box on the reference canvas, top right.
constexpr float kCloseSize = 140;
constexpr CanvasRect kClose{900 - kCloseSize / 2, 1740 - kCloseSize / 2, kCloseSize, kCloseSize};
}  // namespace

// The three registered lambdas capture `this`, so they must leave the engine before the object's
// memory goes. The engine therefore has to outlive an attached object; one that was never attached
// has nothing to remove.
RewardedVideo::~RewardedVideo() {
  if (!engine_) return;
  engine_->RemoveFrameHook(hook_);
  engine_->RemoveEventFilter(filter_);
  engine_->RemoveScreenDrawer(drawer_);
}

void RewardedVideo::Attach(Engine& engine) {
  // Attaching the same engine again is ignored: a second frame hook would advance the timers twice
  // per frame.
  if (engine_ == &engine) return;
  engine_ = &engine;
  hook_ = engine.AddFrameHook([this](float dt) { Tick(dt); });
  filter_ = engine.AddEventFilter([this](const InputEvent& e) { return Filter(e); });
  drawer_ = engine.AddScreenDrawer([this](DrawList& list) { DrawOverlay(list); });
}

void RewardedVideo::Initialize() { Attach(Engine::Current()); }

void RewardedVideo::Load() {
  // A video that is ready or playing is left alone. A call during Loading passes, and restarts the
  // wait from zero.
  if (state_ == State::Playing || state_ == State::Ready) return;
  state_ = State::Loading;
  loading_ = 0;
}

void RewardedVideo::Play() {
  if (state_ != State::Ready) return;
  state_ = State::Playing;
  played_ = 0;
}

// The state changes at once, so the overlay and the input block end with this call, while onClose
// waits for the next Tick. onFinishPlaying is not raised on this path, which is how a listener
// tells an early close from a watched video.
void RewardedVideo::Close() {
  if (state_ != State::Playing) return;
  state_ = State::Idle;
  pending_ = Pending::Close;
}

void RewardedVideo::Tick(float dt) {
  // Events raised in an earlier frame are delivered now, never inside the call that caused them.
  if (pending_ != Pending::None) {
    // The slot is emptied before Deliver runs because Deliver may fill it again with Close;
    // clearing it afterwards would lose that event.
    const Pending event = pending_;
    pending_ = Pending::None;
    Deliver(event);
  }
  switch (state_) {
    case State::Loading:
      loading_ += dt;
      if (loading_ >= settings_.loadSeconds) {
        state_ = settings_.failLoad ? State::Idle : State::Ready;
        pending_ = settings_.failLoad ? Pending::PrepareFailure : Pending::PrepareSuccess;
      }
      break;
    case State::Playing:
      // Checked before any time is added, so a play set to fail ends on its first tick.
      if (settings_.failPlay) {
        state_ = State::Idle;
        pending_ = Pending::FailedThenClose;
        break;
      }
      played_ += dt;
      // With 5 seconds of video and ticks of 0.5, the tenth tick reaches the end, the eleventh
      // raises onFinishPlaying and the twelfth onClose.
      if (settings_.finishAtOnce || played_ >= settings_.videoSeconds) {
        state_ = State::Idle;
        pending_ = Pending::FinishThenClose;
      }
      break;
    default:
      break;
  }
}

// The two paired events take two frames: the first half raises its callback and queues Close for
// the next Tick. Unset callbacks are skipped, as calling an empty std::function throws.
void RewardedVideo::Deliver(Pending event) {
  const std::string& id = settings_.adUnitId;
  const std::string& key = settings_.adNetworkKey;
  switch (event) {
    case Pending::PrepareSuccess:
      if (onPrepareSuccess) onPrepareSuccess(id);
      break;
    case Pending::PrepareFailure:
      if (onPrepareFailure) onPrepareFailure(id, kLoadFailedCode);
      break;
    case Pending::FailedThenClose:
      if (onFailedPlaying) onFailedPlaying(id, key);
      pending_ = Pending::Close;
      break;
    case Pending::FinishThenClose:
      if (onFinishPlaying) onFinishPlaying(id, key);
      pending_ = Pending::Close;
      break;
    case Pending::Close:
      if (onClose) onClose(id, key);
      break;
    case Pending::None:
      break;
  }
}

bool RewardedVideo::Filter(const InputEvent& e) {
  if (state_ != State::Playing) return false;
  // The video owns the screen: nothing reaches the game while it plays.
  if (e.kind == InputEvent::Kind::PointerDown) {
    // Pointer positions are fractions of the screen, scaled here to the canvas units of the close
    // box.
    if (kClose.Contains({e.position.x * kCanvasWidth, e.position.y * kCanvasHeight})) Close();
    return true;
  }
  if (e.kind == InputEvent::Kind::KeyDown && e.key == Key::Escape) {
    Close();
    return true;
  }
  // Quit and loss of focus still pass, so the program can be closed or paused during a video.
  return e.kind != InputEvent::Kind::Quit && e.kind != InputEvent::Kind::FocusLost;
}

void RewardedVideo::DrawOverlay(DrawList& list) const {
  if (state_ != State::Playing) return;
  // Static because the layer stores the addresses of these shapes, which are read after this
  // function has returned.
  static const Shape kRect = Shape::Rect();
  static const Shape kCircle = Shape::Circle();
  static const Shape kRounded = Shape::Rounded(0.3f);
  // The engine's language, as every other text of the game follows it.
  const bool ja = engine_->services().language == "ja";
  DrawList::Layer& layer = list.AddLayer();
  layer.order = 1 << 20;  // over every canvas
  const float t = played_;
  layer.shapes.push_back({&kRect, {kCanvasWidth / 2, kCanvasHeight / 2}, {kCanvasWidth, kCanvasHeight}, 0, {0.07f, 0.06f, 0.12f, 1}});
  // A few seconds of motion: orbiting discs in shifting colours.
  for (int i = 0; i < 7; ++i) {
    const float a = t * (0.8f + 0.15f * static_cast<float>(i)) + static_cast<float>(i) * 0.9f;
    const float r = 170 + 45 * static_cast<float>(i);
    // fmod wraps the hue into 0 to 1: disc 6 at 4 seconds has 0.72 + 0.4 = 1.12, which becomes
    // 0.12.
    const Color c = Color::FromHSV(std::fmod(0.12f * static_cast<float>(i) + t * 0.1f, 1.0f), 0.6f, 1.0f).WithAlpha(0.85f);
    const float size = 80 + 12 * static_cast<float>(i);
    layer.shapes.push_back({&kCircle, {540 + std::cos(a) * r, 980 + std::sin(a) * r}, {size, size}, 0, c});
  }
  const float total = settings_.videoSeconds;
  // A length of zero counts as complete, which avoids dividing by it.
  const float progress = total > 0 ? std::min(t / total, 1.0f) : 1.0f;
  layer.shapes.push_back({&kRect, {540, 260}, {900, 18}, 0, {1, 1, 1, 0.25f}});
  // Shapes are placed by their centre, so the centre moves with the width to pin the left edge at
  // 90: at 0.4 the bar is 360 wide around 270, from 90 to 450.
  layer.shapes.push_back({&kRect, {90 + 450 * progress, 260}, {900 * progress, 18}, 0, {1, 0.85f, 0.3f, 1}});
  layer.shapes.push_back({&kRounded, kClose.Center(), {kCloseSize, kCloseSize}, 0, {1, 1, 1, 0.18f}});
  // Rounded up, so 1.8 seconds left shows 2, and 0 appears only at the end.
  const int left = static_cast<int>(std::ceil(std::max(total - t, 0.0f)));
  auto text = [&](std::string_view s, Vec2 at, float size, Color color) { list.AddText(layer).SetCentred(s, at, size, color); };
  text(ja ? "サンプル広告" : "SAMPLE AD", {540, 1560}, 96, {1, 1, 1, 1});
  text(ja ? "最後まで見ると復活できます" : "Watch to the end to revive", {540, 1430}, 54, {1, 1, 1, 0.85f});
  char count[16];
  std::snprintf(count, sizeof count, "%d", left);
  text(count, {540, 980}, 220, {1, 1, 1, 1});
  text(ja ? "これはゲーム内のサンプル報酬です" : "A sample reward inside the game", {540, 340}, 44, {1, 1, 1, 0.7f});
  text("×", kClose.Center(), 100, {1, 1, 1, 1});
}

}  // namespace platform
