#pragma once

#include <cstdint>
#include <random>

namespace platform {

// The one shared random generator. Float ranges include both ends; integer ranges exclude the
// maximum. Seeded from the command line for replays and tests.
class Random {
 public:
  static void Seed(std::uint64_t seed);
  // Where the generator stands, told the way it can be put back: the seed it was last given and
  // how many numbers it has handed out since. A run's course is named by this pair.
  struct Position {
    std::uint64_t seed = 0;
    std::uint64_t drawn = 0;
    bool operator==(const Position&) const = default;
  };
  static Position Where();
  // Seeds it and lets it skip `drawn` numbers: then it goes on as it did from that position.
  static void Restore(Position at);
  // A float in [min, max].
  static float Range(float min, float max);
  // An integer in [min, max); min when the range is empty.
  static int Range(int min, int max);
  // A float in [0, 1].
  static float Value();
};

// Randomness that only changes looks (the camera's shake): a generator of its own, drawn from as
// often as frames are drawn, so that the shared one, which picks the course, depends only on the
// seed and the run.
class CosmeticRandom {
 public:
  static void Seed(std::uint64_t seed);
  // A float in [min, max].
  static float Range(float min, float max);
};

}  // namespace platform
