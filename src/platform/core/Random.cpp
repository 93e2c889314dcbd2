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

template <class Generator>
float UnitFloat(Generator& generator) {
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
  std::uniform_int_distribution<int> dist(min, max - 1);
  return dist(Generator());
}

void CosmeticRandom::Seed(std::uint64_t seed) { CosmeticGenerator().seed(seed); }

float CosmeticRandom::Range(float min, float max) { return min + (max - min) * UnitFloat(CosmeticGenerator()); }

}  // namespace platform
