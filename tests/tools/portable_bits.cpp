// Prints the bits of what the simulation computes with the portable maths over a fixed table of
// inputs, one result a line. Built for the desktop and for the browser's runtime, the two outputs
// must be the same text (tests/web/same_bits.mjs compares them): a run replayed on the server
// then comes out the same as where it was played.
//
//   plimbo_portable_bits [SECTION]      every section, or only the one named
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/PortableMath.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "proof/RunProof.h"
#include "verify/Verifier.h"

namespace {

std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

float FromBits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// A NaN's sign and payload are left to each machine (WebAssembly makes no promise), and no run
// keeps one: all NaNs print alike.
void Print(const char* what, float in, float out) {
  if (std::isnan(out)) {
    std::printf("%s %08x nan\n", what, Bits(in));
  } else {
    std::printf("%s %08x %08x\n", what, Bits(in), Bits(out));
  }
}

std::vector<float> Arguments() {
  std::vector<float> in = {0.0f, -0.0f, FromBits(1), 1e-30f, 0x1p-12f, 0x1.fffffep-13f, 1e-5f,
                           0.7853981f, 0.7853982f, 1.5707963f, 1.5707964f, 3.1415925f, 3.1415927f,
                           6.2831855f, 100.0f, 355.0f, 1e4f, 1e6f, 16777216.0f, 1e10f, 1e20f, 1e30f,
                           FLT_MAX, INFINITY, -INFINITY, NAN};
  // Every order of magnitude, both signs: 2^32 / 19997 bit patterns apart.
  for (std::uint64_t b = 0; b < 0x7F800000u; b += 19997) {
    in.push_back(FromBits(static_cast<std::uint32_t>(b)));
    in.push_back(-FromBits(static_cast<std::uint32_t>(b)));
  }
  // The angles the game turns by: half degrees over four turns each way, as it converts them.
  for (int i = -2880; i <= 2880; ++i) in.push_back(static_cast<float>(i) * 0.5f * platform::kDeg2Rad);
  return in;
}

void Trigonometry() {
  for (float x : Arguments()) {
    Print("sin", x, platform::Sin(x));
    Print("cos", x, platform::Cos(x));
  }
}

void Rotations() {
  const platform::Vec2 v{1.25f, -0.5f};
  for (int i = -720; i <= 720; i += 3) {
    const float degrees = static_cast<float>(i) + 0.25f;
    const platform::Vec2 r = platform::Rotate(v, degrees);
    Print("rotate.x", degrees, r.x);
    Print("rotate.y", degrees, r.y);
  }
}

void Draws() {
  const int ranges[][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 7}, {-5, 5}, {0, 1000}, {0, INT_MAX}, {INT_MIN, INT_MAX},
                           {-1000000, 3}};
  for (std::uint64_t seed : {1ull, 2ull, 8ull, 12345ull, 0xFFFFFFFFFFFFFFFFull}) {
    platform::Random::Seed(seed);
    for (const auto& r : ranges) {
      for (int k = 0; k < 20; ++k) {
        std::printf("range %llu [%d,%d) %d\n", static_cast<unsigned long long>(seed), r[0], r[1],
                    platform::Random::Range(r[0], r[1]));
      }
    }
    for (int k = 0; k < 20; ++k) Print("value", 0, platform::Random::Value());
    for (int k = 0; k < 20; ++k) Print("range.f", 0, platform::Random::Range(-2.5f, 7.0f));
  }
}

struct Section {
  const char* name;
  void (*print)();
};

// Whole runs: fixed tap lists on a few seeds, each played by the verifier to its game over (a
// first play learns the step, a second must then prove the run), printed as the score's and the
// height's bits and the step: the server then finds a run recorded anywhere as it was played.
void Runs() {
  const std::string assets = CourseAssetsFingerprint(PLIMBO_RUN_ASSETS);
  for (std::uint64_t seed : {1u, 2u, 3u, 8u}) {
    for (int every : {12, 14, 17}) {
      RunProof proof;
      proof.simulation = SimulationVersion();
      proof.assets = assets;
      proof.seed = {seed, 0};
      // A hand that keeps a beat, a little uneven, for about a minute; then lets the ball fall.
      for (long step = 5, i = 0; step < 3000; step += every + (i * 7) % 5 - 2, ++i) proof.actions.push_back({step, RunProof::Action::Tap});
      proof.gameOverStep = RunProof::kMaxSteps;
      const Verdict first = VerifyRun(proof, PLIMBO_RUN_ASSETS);
      std::erase_if(proof.actions, [&](const RunProof::Step& s) { return s.step > first.gameOverStep; });
      proof.gameOverStep = first.gameOverStep;
      const Verdict v = VerifyRun(proof, PLIMBO_RUN_ASSETS);
      std::printf("run seed %llu every %d: %s step %ld score %08x height %08x\n", static_cast<unsigned long long>(seed), every,
                  v.ok ? "ok" : ("not a run: " + v.reason).c_str(), v.gameOverStep, Bits(v.score), Bits(v.maxHeight));
    }
  }
}

constexpr Section kSections[] = {
    {"trigonometry", Trigonometry}, {"rotations", Rotations}, {"draws", Draws}, {"runs", Runs}};

}  // namespace

int main(int argc, char** argv) {
  // The runs' own log lines (states, stage picks) are no result.
  platform::Log::SetEcho(false);
  const std::string only = argc > 1 ? argv[1] : "";
  bool found = false;
  for (const Section& s : kSections) {
    if (!only.empty() && only != s.name) continue;
    found = true;
    std::printf("# %s\n", s.name);
    s.print();
  }
  if (!found) {
    std::fprintf(stderr, "no section %s\n", only.c_str());
    return 2;
  }
  return 0;
}
