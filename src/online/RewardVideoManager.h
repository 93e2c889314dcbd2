#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace platform {
class RewardedVideo;
class Text;
}  // namespace platform

// The game's one contact with the rewarded-video facility: prepares a video when a run ends, tells
// whether one is ready, plays it, and hands the outcome back through the caller's actions.
class RewardVideoManager : public platform::Component {
 public:
  using Callback = std::function<void()>;

  // The registered instance; null when none lives.
  static RewardVideoManager* Instance();

  void loadVideo();
  bool CheckVideo() const;
  // Stores both actions (either may be empty) and plays a ready video.
  void ShowVideo(Callback finishCallback, Callback failedCallback);
  void DebugText(const std::string& text);

  void FinishVideo(const std::string& appId, const std::string& adnetworkKey);
  void FailedVideo(const std::string& appId, const std::string& adnetworkKey);
  void onPrepareSuccess(const std::string& appId);
  void onPrepareFailure(const std::string& appId, int errorCode);

  void OnCreate() override;
  void Start() override;

  platform::RewardedVideo* rewardUtility = nullptr;
  platform::Ref<platform::Text> debugTextComponent;  // optional, set in the scene
  Callback finishCallback;
  Callback failedCallback;

};
