#include "platform/core/Random.h"

#include <cmath>

namespace platform {
namespace {

std::mt19937_64& Generator() {
  static std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

std::mt19937_64& CosmeticGenerator() {
  static std::mt19937_64 generator{0x9e3779b97f4a7c15ull};
  return generator;
}

float UnitFloat(std::mt19937_64& generator) {
  // 24 random bits over 2^24 - 1 reaches 1.0 exactly, so both ends of the range can come up.
  const std::uint64_t bits = generator() >> 40;
  return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

}  // namespace

void Random::Seed(std::uint64_t seed) { Generator().seed(seed); }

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
