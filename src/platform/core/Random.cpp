#include "platform/core/Random.h"

#include <cmath>

namespace platform {
namespace {

// The shared generator, counting what it hands out, so that its position can be named.
class CountingGenerator {
 public:
  using result_type = std::mt19937_64::result_type;
  static constexpr result_type min() { return std::mt19937_64::min(); }
  static constexpr result_type max() { return std::mt19937_64::max(); }
  result_type operator()() {
    ++drawn_;
    return engine_();
  }
  void seed(std::uint64_t seed) {
    engine_.seed(seed);
    seed_ = seed;
    drawn_ = 0;
  }
  void discard(std::uint64_t n) {
    engine_.discard(n);
    drawn_ += n;
  }
  Random::Position where() const { return {seed_, drawn_}; }

 private:
  std::uint64_t seed_ = std::mt19937_64::default_seed;
  std::uint64_t drawn_ = 0;
  std::mt19937_64 engine_;
};

CountingGenerator& Generator() {
  static CountingGenerator generator = [] {
    CountingGenerator g;
    g.seed(std::random_device{}());
    return g;
  }();
  return generator;
}

std::mt19937_64& CosmeticGenerator() {
  static std::mt19937_64 generator{0x9e3779b97f4a7c15ull};
  return generator;
}

// The high and low halves of a 64 x 64-bit product, from 32-bit halves: no 128-bit type needed.
void Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
  const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const std::uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
  low = (middle << 32) | (ll & 0xFFFFFFFFu);
  high = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
}

// A number below `range` (> 0) from the generator's 64-bit outputs, by multiplying and rejecting
// the few low products that would favour some results (Lemire, "Fast Random Integer Generation in
// an Interval", 2019). std::uniform_int_distribution leaves its mapping to each standard library,
// and the browser's gives other numbers than the desktop's for the same draws; this is the
// mapping the desktop's (libstdc++ 12) uses for a 64-bit generator, so the courses that seeds
// gave there stay the same, and now come out the same everywhere.
template <class Bits>
std::uint64_t Below(Bits& generator, std::uint64_t range) {
  std::uint64_t high, low;
  Multiply(generator(), range, high, low);
  if (low < range) {
    const std::uint64_t threshold = (0 - range) % range;
    while (low < threshold) Multiply(generator(), range, high, low);
  }
  return high;
}

template <class Bits>
float UnitFloat(Bits& generator) {
  // 24 random bits over 2^24 - 1 reaches 1.0 exactly, so both ends of the range can come up.
  const std::uint64_t bits = generator() >> 40;
  return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

}  // namespace

void Random::Seed(std::uint64_t seed) { Generator().seed(seed); }

Random::Position Random::Where() { return Generator().where(); }

void Random::Restore(Position at) {
  Generator().seed(at.seed);
  Generator().discard(at.drawn);
}

float Random::Value() { return UnitFloat(Generator()); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(Below(Generator(), range)));
}

void CosmeticRandom::Seed(std::uint64_t seed) { CosmeticGenerator().seed(seed); }

float CosmeticRandom::Range(float min, float max) { return min + (max - min) * UnitFloat(CosmeticGenerator()); }

}  // namespace platform
