#pragma once

// Proof of a stage while it is edited: the passability search, then the planning bot climbing the
// stage after each stage of the level below and of its own level. Each check runs as a process of
// the program itself on a copy of the assets that holds the edited stage, since only one engine
// may run in a process and the window's is busy drawing.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/StageDocument.h"

namespace editor {

struct ProofStatus {
  std::uint64_t revision = 0;  // of the stage this is about; 0: nothing asked yet
  bool searched = false;       // the passability search has answered
  bool passable = false;
  float failHeight = 0;
  int pairs = 0;      // climbs to make
  int climbed = 0;    // climbs made so far
  std::vector<std::string> failedPairs;  // "L1_Drift -> MyStage: died at 12.3"
  bool finished = false;
  std::string error;  // a check that could not run

  bool proven() const { return finished && error.empty() && passable && failedPairs.empty(); }
  // One line for a person: what is known so far.
  std::string Summary() const;
};

struct ProverSettings {
  std::string program;  // this program: the checks run as its own processes
  std::string assets;
};

class Prover {
 public:
  explicit Prover(ProverSettings settings);
  ~Prover();
  Prover(const Prover&) = delete;
  Prover& operator=(const Prover&) = delete;

  // Proves `stage` on the worker; a proof still running for an older revision is dropped, its
  // processes killed. Never waits.
  void Submit(const Stage& stage, std::uint64_t revision);
  ProofStatus status() const;

  // The whole proof on the calling thread; `progress` hears every step.
  static ProofStatus ProveNow(const ProverSettings& settings, const Stage& stage, std::uint64_t revision,
                              const std::function<bool()>& cancelled = {},
                              const std::function<void(const ProofStatus&)>& progress = {});

 private:
  void Work();

  ProverSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Stage pending_;
  std::uint64_t pendingRevision_ = 0, runningRevision_ = 0;
  bool hasPending_ = false, stop_ = false;
  ProofStatus status_;
  std::thread worker_;
};

// Makes under `root` a folder that reads as `assets` with `stage` saved into its stage folder, and
// returns its path. Nothing of `assets` is copied or written. Throws for a folder it cannot make.
std::string MakeOverlay(const std::string& assets, const Stage& stage, const std::string& root);

// The program's own path, for starting its checks.
std::string SelfProgram();

}  // namespace editor
