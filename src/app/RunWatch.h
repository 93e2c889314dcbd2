#pragma once

#include <optional>
#include <string>

#include "proof/RunProof.h"
#include "verify/ProofPlayer.h"

namespace platform {
class Engine;
struct Services;
}  // namespace platform

// Watching a run proof: the Game scene, built as in play, on the proof's seed and course, its
// actions delivered on their steps by the player the verifier plays proofs with, so that what is
// shown is the run that was played.
class RunWatch {
 public:
  // How long the run's last game over stays up before the watch is over.
  static constexpr double kLingerSeconds = 3;

  // The services the watched run plays on instead of the player's: an empty store in memory (as
  // after a first play, so that no tutorial shows), an embedded board in memory, no analytics and
  // no data folder. Nothing the run does reaches the player's data, and no seed the board issued
  // is taken. Call before the watch starts; the previous entries are gone.
  static void UseCopies(platform::Services& services);

  // Loads the Game scene on the proof (at once: call between frames), as a viewer sees it: with
  // no control they could not use, and `player` (the name the board shows for the run; empty:
  // none known) on the result.
  RunWatch(platform::Engine& engine, RunProof proof, const std::string& player = {});

  // After each frame: whether the watch is over. The run's last game over has been up for
  // kLingerSeconds of real time, or the run cannot go on as its proof says (one warning line).
  bool Over();

  const ProofPlayer& player() const { return *player_; }

 private:
  platform::Engine& engine_;
  RunProof proof_;
  std::optional<ProofPlayer> player_;
  std::optional<double> endedAt_;
  bool over_ = false;
};
