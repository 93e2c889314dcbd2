#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "proof/RunProof.h"

namespace platform {
class KeyValueStore;
}

// The proof of the best, kept in the store beside it ("BestRun"), so that a best reached offline
// is proven when the board can be reached.
namespace run_proofs {
constexpr const char* kBestRunKey = "BestRun";
constexpr const char* kHighScoreKey = "HighScore";
// The proof kept, if one is there and reads; one warning line when it does not.
std::optional<RunProof> StoredBest(platform::KeyValueStore& store);
// Keeps `score` as the best ("HighScore") and `proof` as its run, in one change: the two are never
// stored one without the other, and a best stored meanwhile that is as high or higher (by another
// program on the same data folder) is never lowered. Without a proof (or one that cannot be
// written, with one warning line) the best is kept with no run rather than beside an older one's.
// False when the stored best is not lower.
bool KeepBest(platform::KeyValueStore& store, float score, const RunProof* proof);
}  // namespace run_proofs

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
// Takes the oldest one out of the store for the run that begins; the one taken before is spent,
// its run over. Called at the start of every run, with seeds held or not.
constexpr const char* kInPlayKey = "SeedInPlay";
std::optional<Seed> Take(platform::KeyValueStore& store);
// The seeds whose runs are over, to be given back to the board that issued them; forgotten once
// given back.
constexpr const char* kSpentKey = "SpentSeeds";
std::vector<std::string> Spent(platform::KeyValueStore& store);
void ForgetSpent(platform::KeyValueStore& store, const std::vector<std::string>& given);
// Both at once, as a board's answer to a refill does: the spent seeds it took back are forgotten
// and the new seeds added (up to `keep` held) in one change.
void ForgetSpentAndAdd(platform::KeyValueStore& store, const std::vector<std::string>& given,
                       const std::vector<Seed>& seeds, std::size_t keep);
}  // namespace issued_seeds
