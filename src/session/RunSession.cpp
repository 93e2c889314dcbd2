#include "session/RunSession.h"

#include <cstdio>
#include <string>

#include "flow/GameManager.h"
#include "flow/GameOverPlayProcessor.h"
#include "flow/ReviveManager.h"
#include "online/CaptureScreen.h"
#include "online/DailyCourseManager.h"
#include "online/RankingManager.h"
#include "online/RewardVideoManager.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "presentation/SEPlayer.h"
#include "presentation/VibrationPlayer.h"
#include "save/RunProofStore.h"
#include "save/SaveDataManager.h"
#include "session/ProofRecorder.h"
#include "score/ScoreManager.h"
#include "ui/Localization.h"

namespace {
// Two decimals and the unit, as 12.5 gives 12.50m. Even the largest float, with 39 digits before
// the point, fits the buffer.
std::string Meters(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2fm", static_cast<double>(value));
  return buf;
}
}  // namespace

void RunSession::OnCreate() {
  GameManager::runStarting.Add(this, "OnRunStarting", [this] { OnRunStarting(); });
  GameManager::runReady.Add(this, "OnRunReady", [] {
    // Answered in a later frame, whichever backend.
    RankingManager::Register_First_Cloud(RankingManager::kDefaultName, 0);
  });
  GameManager::runEnding.Add(this, "OnRunEnding", [this](double playTime) { OnRunEnding(playTime); });
  GameOverPlayProcessor::runEnded.Add(this, "OnRunEnded", [this] { OnRunEnded(); });
}

void RunSession::OnRunStarting() {
  platform::Log::Info("Previos Score : " + Meters(SaveDataManager::PreviousScore()));
  platform::Log::Info("High Score : " + Meters(SaveDataManager::HighScore()));
}

void RunSession::OnRunEnding(double playTime) {
  // The fraction is dropped, so 12.9 seconds is sent as 12.
  platform::Engine::Current().services().analytics->SendEvent(
      "GamePlay", {{"playTime", static_cast<long long>(static_cast<int>(playTime))}});
  if (RewardVideoManager* video = RewardVideoManager::Instance()) video->loadVideo();
}

void RunSession::OnRunEnded() {
  if (platform::GameObject* text = GameOverText.Get()) text->setActive(true);
  if (platform::GameObject* button = ReloadButton.Get()) button->setActive(true);
  ScoreManager* score = ScoreManager::Instance();
  SaveDataManager::PreviousScore(score->score());
  VibrationPlayer::Vibrate(VibrationType::Normal);
  // The shared picture is the moment of the game over; a share pressed before it is written waits
  // for it, never taking the picture an earlier run left.
  CaptureScreen::Capture();
  char line[64];
  std::snprintf(line, sizeof line, "Score is %.2fm", static_cast<double>(score->maxHeight()));
  platform::Log::Info(line);
  const bool newBest = score->score() > SaveDataManager::HighScore();
  if (platform::Text* caption = BestCaption.Get()) {
    caption->text = newBest ? "ベスト更新！" : "ベスト";
    // The caption's localizer may not have started yet (its panel comes up after this): it is
    // given the English it will show.
    const char* english = newBest ? "New best!" : "Best";
    if (auto* localizer = caption->GetComponent<TextLocalizer>()) localizer->SetEnglishText(english);
    else if (!IsJapaneseDevice()) caption->text = english;
  }
  if (newBest) {
    platform::Log::Info("HighScore! ");
    // The best and the run that proves it in one change (the recorder has the run as it ended).
    const ProofRecorder* recorder = ProofRecorder::InScene(scene());
    run_proofs::KeepBest(*platform::Engine::Current().services().store, score->score(),
                         recorder ? &recorder->proof() : nullptr);
    RankingManager::ChangeScore();
  }
  // A best of today that the day's board has not taken yet goes at every game over, not only when
  // the board is looked at.
  DailyCourseManager::SendBest();
  // Last, so that a broken sound list cannot cost the saved best score.
  if (SEPlayer* se = SEPlayer::Instance()) se->Play(sound_key::kGameOver);
}

void RunSession::Revive() {
  ReviveManager& revive = platform::Require(reviveManager, "RunSession", "reviveManager");
  if (revive.IsRevived()) return;
  platform::Log::Info("Revive");
  RewardVideoManager* video = RewardVideoManager::Instance();
  if (video && video->CheckVideo()) {
    // The callback holds the handle, not the reference above, because the video may end after a
    // reload has taken the manager away; it then does nothing.
    video->ShowVideo([target = reviveManager] {
      if (ReviveManager* r = target.Get()) r->OnRevive();
    }, nullptr);
  }
}

void RunSession::OnRestart() { ReloadScene(); }

void RunSession::ReloadScene() { platform::Engine::Current().ReloadScene(); }
