// A run proof, as the verifier and the ranking server are sent one: the input is the proof's text.
// What is read must write back to a text that reads back the same, or a kept proof would not be
// the one that was checked.
#include <stdexcept>
#include <string>

#include "FuzzHost.h"
#include "proof/RunProof.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunProof proof;
  try {
    proof = RunProof::Parse(fuzz::Text(data, size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  RunProof again;
  try {
    again = RunProof::Parse(proof.Write());
  } catch (const std::runtime_error& e) {
    fuzz::Fault(std::string("a proof that was read does not read back from its own text: ") + e.what());
  }
  const bool same = again.simulation == proof.simulation && again.assets == proof.assets && again.seed == proof.seed &&
                    again.seedId == proof.seedId && again.course == proof.course && again.actions == proof.actions &&
                    again.gameOverStep == proof.gameOverStep && again.score == proof.score && again.maxHeight == proof.maxHeight;
  if (!same) {
    fuzz::Fault("a proof reads back from its own text as another");
  }
  return 0;
}
