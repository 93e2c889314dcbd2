#pragma once

// proof/: what proves a score, a run told by its actions on the physics steps they were taken on.
// The game keeps them (session/ProofRecorder); a verifier plays them again (verify/).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Random.h"

// One run from its scene's load to its last game over, as little as decides it: the simulation's
// version and the course assets it ran on, where the shared random generator stood when the run's
// scene was built, the stages named for its first groups, and every action that changed it, on the
// physics step (counted from the run's first) it was taken before. With the same simulation, the
// same actions on the same steps make the same run, at any frame rate, on any machine.
//
// What the run came to (its score, its greatest height, the step of its game over) is the claim a
// proof makes; a verifier plays the actions and compares.
struct RunProof {
  static constexpr int kFormat = 1;
  // Limits on what is read: a proof is outside input to whoever checks it.
  static constexpr std::size_t kMaxBytes = 1u << 20;
  static constexpr std::size_t kMaxText = 128;         // a version, a fingerprint, a stage name, a seed's id
  static constexpr std::size_t kMaxCourse = 64;        // stages named
  static constexpr long kMaxSteps = 30L * 60 * 50;     // half an hour of play, at 50 steps a second
  static constexpr std::size_t kMaxActions = 200'000;  // far beyond any hand's taps in that time

  enum class Action : std::uint8_t { Tap, Pause, Resume, Revive };
  struct Step {
    long step = 0;
    Action action = Action::Tap;
    bool operator==(const Step&) const = default;
  };

  std::string simulation;  // SimulationVersion() of the program that played it
  std::string assets;      // CourseAssetsFingerprint() of the assets it ran on
  platform::Random::Position seed;
  std::string seedId;  // the identifier of a seed a ranking server issued; empty: a seed of the device's own
  std::vector<std::string> course;
  std::vector<Step> actions;  // in the order taken; steps never go down
  // The claim.
  long gameOverStep = 0;
  float score = 0;
  float maxHeight = 0;

  // JSON of one line; the actions as one compact text ("12,5p,0r": a step after the one before,
  // then the action's letter, none for a tap): a five-minute run takes a few kilobytes.
  std::string Write() const;
  // Throws std::runtime_error with one line that names what is wrong.
  static RunProof Parse(std::string_view text);
};

// The version of what decides a run, a hash of its sources made by the build: two programs with
// the same version play every proof the same.
std::string SimulationVersion();
// A hash of the assets a course is made of (the data and the stages, not the sounds), under the
// assets folder `folder`. A file past the reader's cap is never read by the game, so it counts by
// its name and size alone, and costs no time for its length.
std::string CourseAssetsFingerprint(const std::string& folder);
// A hash of every file under the given subfolders of `root` ("." for all of it), names and
// contents: a fingerprint to tell folders apart, not a defence against anyone. A file larger than
// `wholeUpTo` bytes is hashed by its name and size.
std::string HashFolders(const std::string& root, const std::vector<std::string>& subfolders,
                        std::uintmax_t wholeUpTo = std::numeric_limits<std::uintmax_t>::max());
