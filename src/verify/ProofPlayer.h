#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/core/Listeners.h"
#include "proof/RunProof.h"

namespace platform {
class Engine;
}

// Plays a proof's actions on the steps they were taken before, on the run's scene as it was just
// loaded, and follows the run's states: the one way a proof is played again, headless by the
// verifier or in a window for a player to watch. The scene that plays it may be the simulation's
// alone or the whole game's; both decide a run the same.
class ProofPlayer {
 public:
  // The run's scene must be loaded now and not yet stepped: its next physics step is the run's
  // step 0. Takes the engine's step hook for as long as it lives.
  ProofPlayer(platform::Engine& engine, const RunProof& proof);
  ~ProofPlayer();
  ProofPlayer(const ProofPlayer&) = delete;
  ProofPlayer& operator=(const ProofPlayer&) = delete;

  // Steps of the run played so far.
  long step() const;
  // Why an action could not have been taken where the proof puts it; play stops there. Empty:
  // none so far.
  const std::string& refused() const { return refused_; }
  // The run is over: in a game over with no action left but a revive. Its figures stand then.
  bool ended() const;
  // The step of the last game over so far, and the figures then.
  std::optional<long> gameOverStep() const { return gameOverStep_; }
  // Whether the refusal was of an action after the run's game over, on the step gameOverStep().
  bool refusedAtGameOver() const { return refusedAtGameOver_; }
  float score() const { return score_; }
  float maxHeight() const { return maxHeight_; }

  bool actionsLeft() const { return next_ < proof_.actions.size(); }
  const RunProof::Step& nextAction() const { return proof_.actions[next_]; }

  // "a tap", "a pause", ...: how a reason names an action.
  static const char* Name(RunProof::Action action);

 private:
  bool Act(long step);

  platform::Engine& engine_;
  const RunProof& proof_;
  long base_ = 0;
  std::size_t next_ = 0;
  bool revived_ = false;
  std::string refused_;
  std::optional<long> gameOverStep_;
  bool refusedAtGameOver_ = false;
  float score_ = 0;
  float maxHeight_ = 0;
  platform::Subscription states_;
};
