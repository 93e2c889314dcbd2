#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "platform/core/Component.h"
#include "platform/core/Listeners.h"
#include "proof/RunProof.h"

namespace platform {
class KeyValueStore;
class Scene;
}  // namespace platform

// Seeds a ranking server issued to this installation for runs to come, kept in the store so that
// a few runs can be played offline on them. Each is used for one run only.
namespace issued_seeds {
constexpr const char* kKey = "IssuedSeeds";
struct Seed {
  std::string id;
  std::uint64_t value = 0;
  bool operator==(const Seed&) const = default;
};
// What is stored; entries of another shape are left out.
std::vector<Seed> Load(platform::KeyValueStore& store);
// Adds seeds not held already, up to `keep` in all.
void Add(platform::KeyValueStore& store, const std::vector<Seed>& seeds, std::size_t keep);
// Takes the oldest one out of the store.
std::optional<Seed> Take(platform::KeyValueStore& store);
}  // namespace issued_seeds

// Keeps the proof of the run under way: where the shared generator stood when the scene was built
// (on an issued seed where one waits), every action on its step, and at each game over the claim.
// A game over with a new best keeps the proof in the store beside the best ("BestRun"), so that a
// best reached offline is proven when the board can be reached.
class ProofRecorder : public platform::Component {
 public:
  static constexpr const char* kBestRunKey = "BestRun";

  // First thing in building a run's scene, before anything draws from the shared generator.
  static ProofRecorder& Create(platform::Scene& scene);

  void Start() override;

  const RunProof& proof() const { return proof_; }

  // Told at every game over, with the proof as it stands then.
  static inline platform::Listeners<const RunProof&> gameOver;
  // The proof of the best kept in the store, if one is there and reads.
  static std::optional<RunProof> StoredBest(platform::KeyValueStore& store);

 private:
  void Add(RunProof::Action action);
  void OnState(GameState state);

  RunProof proof_;
  long base_ = 0;
  GameState state_ = GameState::Start;
};
