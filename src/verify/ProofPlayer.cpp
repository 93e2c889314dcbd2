#include "verify/ProofPlayer.h"

#include "flow/GameManager.h"
#include "flow/ReviveManager.h"
#include "input/InputController.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "score/ScoreManager.h"

ProofPlayer::ProofPlayer(platform::Engine& engine, const RunProof& proof)
    : engine_(engine), proof_(proof), base_(engine.stepCount()) {
  states_ = GameManager::stateChanged.Subscribe([this](GameState s) {
    if (s != GameState::GameOver) return;
    // Decided in the step under way: its number is the one counted so far, as the recorder has it.
    gameOverStep_ = engine_.stepCount() - base_;
    if (const ScoreManager* score = ScoreManager::Instance()) {
      score_ = score->score();
      maxHeight_ = score->maxHeight();
    }
  });
  engine_.SetStepHook([this](long step) {
    if (refused_.empty()) Act(step - base_);
  });
}

ProofPlayer::~ProofPlayer() { engine_.SetStepHook({}); }

long ProofPlayer::step() const { return engine_.stepCount() - base_; }

bool ProofPlayer::ended() const {
  if (!gameOverStep_ || (actionsLeft() && nextAction().action == RunProof::Action::Revive)) return false;
  const GameManager* gm = GameManager::Instance();
  return gm && gm->GetCurrentState() == GameState::GameOver;
}

const char* ProofPlayer::Name(RunProof::Action a) {
  switch (a) {
    case RunProof::Action::Tap: return "a tap";
    case RunProof::Action::Pause: return "a pause";
    case RunProof::Action::Resume: return "a resume";
    case RunProof::Action::Revive: return "a revive";
  }
  return "an action";
}

bool ProofPlayer::Act(long step) {
  GameManager* gm = GameManager::Instance();
  while (next_ < proof_.actions.size() && proof_.actions[next_].step <= step) {
    const RunProof::Step& a = proof_.actions[next_++];
    const GameState state = gm ? gm->GetCurrentState() : GameState::Start;
    const auto refuse = [&](const std::string& why) {
      refused_ = std::string(Name(a.action)) + " at step " + std::to_string(a.step) + " " + why;
      return false;
    };
    if (!gm) return refuse("finds no run under way");
    switch (a.action) {
      case RunProof::Action::Tap:
        // A game over in this state has been seen: it names the step it came on.
        if (state == GameState::GameOver) {
          refusedAtGameOver_ = true;
          return refuse("comes after the game over at step " + std::to_string(gameOverStep_.value_or(step)));
        }
        if (InputController* input = gm->input.Get()) input->inputAction.Invoke();
        break;
      case RunProof::Action::Pause:
        if (state != GameState::Play) return refuse("comes outside play");
        gm->Pause();
        // The pause's frame and those after it may still run steps in a window (their time was
        // reckoned before it): the proof's next action says how many, so the steps keep coming.
        platform::Time::setTimeScale(1);
        break;
      case RunProof::Action::Resume:
        if (state == GameState::Pause) gm->Resume();
        break;
      case RunProof::Action::Revive: {
        if (revived_) return refuse("is a second revive in one run");
        if (state != GameState::GameOver) return refuse("comes outside a game over");
        ReviveManager* revive = gm->reviveManager.Get();
        if (!revive) return refuse("finds no revive in the run");
        revived_ = true;
        revive->OnRevive();
        break;
      }
    }
  }
  return true;
}
