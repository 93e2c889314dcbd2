/*
 * Carries rewarded-video requests from the scene to the platform facility and brings the outcome
 * back to the caller. Start hooks the facility's events to this manager; a caller then loads a
 * video, asks CheckVideo and calls ShowVideo, which stores two actions for FinishVideo or
 * FailedVideo to run later. Progress goes through DebugText to the log and to a label when one is
 * set.
 */
#include "online/RewardVideoManager.h"

#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/RewardedVideo.h"
#include "platform/ui/Graphic.h"

RewardVideoManager* RewardVideoManager::Instance() {
  return platform::Engine::Current().scene().Single<RewardVideoManager>();
}

void RewardVideoManager::OnCreate() {
  scene().RegisterSingle(*this);
}

void RewardVideoManager::Start() {
  // Borrowed from the engine's services and null until Start has run, which is why loadVideo and
  // CheckVideo test it first.
  rewardUtility = platform::Engine::Current().services().rewardedVideo.get();
  rewardUtility->Initialize();
  // The facility outlives this scene; its handlers reach this manager only while it exists.
  const platform::Ref<RewardVideoManager> self(this);
  rewardUtility->onPrepareSuccess = [self](const std::string& id) {
    if (auto* m = self.Get()) m->onPrepareSuccess(id);
  };
  rewardUtility->onPrepareFailure = [self](const std::string& id, int code) {
    if (auto* m = self.Get()) m->onPrepareFailure(id, code);
  };
  rewardUtility->onFailedPlaying = [self](const std::string& id, const std::string& key) {
    if (auto* m = self.Get()) m->FailedVideo(id, key);
  };
  rewardUtility->onFinishPlaying = [self](const std::string& id, const std::string& key) {
    if (auto* m = self.Get()) m->FinishVideo(id, key);
  };
  // A close counts as a failure for the caller: it takes the same path as a playback error and
  // runs failedCallback.
  rewardUtility->onClose = [self](const std::string& id, const std::string& key) {
    if (auto* m = self.Get()) m->FailedVideo(id, key);
  };
}

void RewardVideoManager::loadVideo() {
  DebugText("Pushed load");
  if (rewardUtility) rewardUtility->Load();
}

bool RewardVideoManager::CheckVideo() const { return rewardUtility && rewardUtility->isPrepared(); }

void RewardVideoManager::ShowVideo(Callback finish, Callback failed) {
  finishCallback = std::move(finish);
  failedCallback = std::move(failed);
  DebugText("Pushed show");
  // CheckVideo also covers a null rewardUtility, so Play below needs no test of its own. When
  // nothing is ready neither action is called here, though both have already replaced the earlier
  // pair.
  if (!CheckVideo()) {
    DebugText("is not loaded");
    return;
  }
  DebugText("Show");
  rewardUtility->Play();
}

void RewardVideoManager::DebugText(const std::string& text) {
  platform::Log::Info(text);
  if (platform::Text* label = debugTextComponent.Get()) label->text = text;
}

void RewardVideoManager::FinishVideo(const std::string& appId, const std::string&) {
  DebugText("Finished Playing : " + appId);
  if (finishCallback) finishCallback();
}

void RewardVideoManager::FailedVideo(const std::string& appId, const std::string&) {
  DebugText("Failed Playing : " + appId);
  if (failedCallback) failedCallback();
}

void RewardVideoManager::onPrepareSuccess(const std::string& appId) { DebugText("Prepare Success : " + appId); }

void RewardVideoManager::onPrepareFailure(const std::string&, int errorCode) {
  DebugText("Prepare Failure : " + std::to_string(errorCode));
}
