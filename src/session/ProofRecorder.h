#pragma once

#include "flow/GameState.h"
#include "platform/core/Component.h"
#include "platform/core/Listeners.h"
#include "proof/RunProof.h"

namespace platform {
class Scene;
}

// Keeps the proof of the run under way: where the shared generator stood when the scene was built
// (on an issued seed where one waits), every action on its step, and at each game over the claim.
// The run's end keeps a new best together with this proof ("BestRun", RunSession), so that a best
// reached offline is proven when the board can be reached.
class ProofRecorder : public platform::Component {
 public:
  // First thing in building a run's scene, before anything draws from the shared generator.
  static ProofRecorder& Create(platform::Scene& scene);

  // The scene's recorder, if it has one.
  static const ProofRecorder* InScene(platform::Scene& scene);

  void OnCreate() override;
  void Start() override;

  const RunProof& proof() const { return proof_; }

  // Told at every game over, with the proof as it stands then.
  static inline platform::Listeners<const RunProof&> gameOver;

 private:
  void Add(RunProof::Action action);
  void OnState(GameState state);

  RunProof proof_;
  long base_ = 0;
  GameState state_ = GameState::Start;
};
