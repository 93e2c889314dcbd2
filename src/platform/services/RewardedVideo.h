#pragma once

#include <functional>
#include <string>

namespace platform {

class Engine;
struct DrawList;
struct InputEvent;

// The rewarded-video facility of an advertising SDK, as an honest stand-in: a "video" is a few
// seconds of motion drawn full screen over the game, clearly labelled as a sample, with a close
// control. Loading takes a short time, then succeeds. Every outcome arrives as an event on the
// main thread in a later frame, as a real SDK's would.
class RewardedVideo {
 public:
  struct Settings {
    float loadSeconds = 1.0f;
    float videoSeconds = 5.0f;
    bool failLoad = false;     // loading reports prepare-failure
    bool failPlay = false;     // playing reports failed-playing, then close
    bool finishAtOnce = false; // playing ends at the next frame, watched to the end
    std::string adUnitId = "sample-rewarded";
    std::string adNetworkKey = "plimbo-sample";
  };
  enum class State { Idle, Loading, Ready, Playing };

  RewardedVideo() = default;
  explicit RewardedVideo(Settings settings) : settings_(std::move(settings)) {}
  ~RewardedVideo();
  RewardedVideo(const RewardedVideo&) = delete;
  RewardedVideo& operator=(const RewardedVideo&) = delete;

  // Hooks the facility into the engine's frames, input and drawing. Initialise() does it too.
  void Attach(Engine& engine);
  void Initialize();
  void Load();
  bool isPrepared() const { return state_ == State::Ready; }
  void Play();
  // The close control: before the end, only the close event follows.
  void Close();

  State state() const { return state_; }
  Settings& settings() { return settings_; }

  std::function<void(const std::string& adUnitId)> onPrepareSuccess;
  std::function<void(const std::string& adUnitId, int errorCode)> onPrepareFailure;
  std::function<void(const std::string& adUnitId, const std::string& adNetworkKey)> onFinishPlaying;
  std::function<void(const std::string& adUnitId, const std::string& adNetworkKey)> onFailedPlaying;
  std::function<void(const std::string& adUnitId, const std::string& adNetworkKey)> onClose;

  static constexpr int kLoadFailedCode = 3;  // "no fill", as networks report it

 private:
  enum class Pending { None, PrepareSuccess, PrepareFailure, FailedThenClose, FinishThenClose, Close };
  void Tick(float realSeconds);
  void Deliver(Pending event);
  bool Filter(const InputEvent& event);
  void DrawOverlay(DrawList& list) const;

  Settings settings_;
  Engine* engine_ = nullptr;
  int hook_ = 0, filter_ = 0, drawer_ = 0;
  State state_ = State::Idle;
  float loading_ = 0;
  float played_ = 0;
  Pending pending_ = Pending::None;
};

}  // namespace platform
