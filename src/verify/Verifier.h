#pragma once

// verify/: plays a run proof again on the simulation alone, headless, and says what it came to.

#include <string>

#include "proof/RunProof.h"
#include "sim/RunTrace.h"

// What a proof came to when played: a run (its figures, and the step of its last game over), or
// the reason it is not one. `played` says whether it got as far as being played: a proof of
// another version or of unknown stages is refused before. A run's trace holds its heights from its
// first step up to and including the step of its last game over; empty for anything but a run.
struct Verdict {
  bool ok = false;
  std::string reason;
  bool played = false;
  float score = 0;
  float maxHeight = 0;
  long gameOverStep = -1;
  RunTrace trace;
};

// Plays `proof` on the course assets under `assetsFolder`, at most RunProof::kMaxSteps physics
// steps. Reads nothing but those assets, writes nothing, and never touches the network. Uses the
// engine of this thread: no other engine may run while it does.
Verdict VerifyRun(const RunProof& proof, const std::string& assetsFolder);
