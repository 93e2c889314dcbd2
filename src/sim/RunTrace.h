#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "proof/RunProof.h"

namespace platform {
class Scene;
}  // namespace platform
class Player;

// A run told by where the player was: its height on every physics step, counted from the run's
// first as a proof counts them. What a run looks like to someone who watches it climb beside their
// own, without simulating it again: the run as it is played traces itself, and a verifier playing
// a run's proof traces the same numbers, bit for bit.
struct RunTrace {
  // A proof plays at most RunProof::kMaxSteps steps and its game over is one of them.
  static constexpr std::size_t kMaxEntries = static_cast<std::size_t>(RunProof::kMaxSteps) + 1;
  // Room for every entry at its longest ("-1.23456789e-05,") and some spacing.
  static constexpr std::size_t kMaxBytes = 2u << 20;

  // heights[i]: the player's y as step i is taken, before anything of that step has moved it.
  std::vector<float> heights;

  // A JSON array of the shortest texts that read back as the same floats.
  std::string Write() const;
  // Reads what Write writes, exactly. Throws std::runtime_error with one line naming what is
  // wrong for anything but a JSON array of at most kMaxEntries finite numbers in kMaxBytes.
  static RunTrace Parse(std::string_view text);
  // The trace up to and including `step` (a game over's): what a frame ran past it is no part of
  // the run.
  RunTrace Through(long step) const;

  bool operator==(const RunTrace&) const = default;
};

// Traces the run of its scene: the player's height once every physics step. It reads and never
// writes, draws nothing from the shared generator and is read by nothing that decides the run.
//
// Its FixedUpdate must come before every other one of the simulation (BuildSimulationScene creates
// it first): the height is then the one the step starts from, after the step's input and after a
// revive, which the game makes between frames and a proof's player makes in the step's hook. Both
// see the moved ball on the same step.
class RunTracer : public platform::Component {
 public:
  // The scene's tracer, registered as its one; null when there is none.
  static RunTracer* InScene(platform::Scene& scene);

  const RunTrace& trace() const { return trace_; }
  // The run's step counter, as the proof's recorder and player count: Engine::stepCount() less its
  // value when the run started (the tracer's Start, before the run's first step). Inside step i
  // (its hook, every FixedUpdate) it is i; between steps (frame updates, sequences, drawing) it is
  // the number of steps taken so far, which is trace().heights.size() while the scene has a player
  // and the trace is below RunTrace::kMaxEntries (it stops there). 0 before the start.
  long step() const;

  // Registers the tracer as its scene's one.
  void OnCreate() override;
  // Before the run's first step: counts steps from here and finds the player (tagged "Player").
  void Start() override;
  // Every step, before the world is stepped: appends the player's height.
  void FixedUpdate() override;

 private:
  platform::Ref<Player> player_;
  RunTrace trace_;
  long base_ = 0;
  bool started_ = false;
};
