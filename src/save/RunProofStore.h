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
// The proof kept, if one is there and reads; one warning line when it does not.
std::optional<RunProof> StoredBest(platform::KeyValueStore& store);
// Keeps `proof` as the best's; one warning line when the store cannot, and the best stays.
void KeepBest(platform::KeyValueStore& store, const RunProof& proof);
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
}  // namespace issued_seeds
