#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Sprite.h"

namespace platform {

struct DrawItem;

// A value over a particle's life (0 at birth, 1 at death): straight lines between keys, flat
// beyond the first and last. No keys is a constant 1.
struct FloatCurve {
  std::vector<std::pair<float, float>> keys;  // (life, value), in order of life

  static FloatCurve Constant(float v) { return {{{0, v}}}; }
  static FloatCurve Linear(float from, float to) { return {{{0, from}, {1, to}}}; }
  float Evaluate(float life) const;
};

// A colour over a particle's life, multiplied into its start colour. No keys is white.
struct ColorGradient {
  std::vector<std::pair<float, Color>> keys;

  static ColorGradient FadeOut(Color c = {1, 1, 1, 1}) { return {{{0, c}, {1, c.WithAlpha(0)}}}; }
  Color Evaluate(float life) const;
};

// A random pick between both ends, inclusive.
struct FloatRange {
  float min = 0, max = 0;
  constexpr FloatRange() = default;
  constexpr FloatRange(float v) : min(v), max(v) {}
  constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

// Emits, moves and draws small shapes. Particles are simulated in the frame step with scaled time
// (a time scale of 0 freezes them) and drawn into the world after sprites of a lower sorting order.
//
// World-space particles stay where they were born when the emitter moves on (a trail); local-space
// ones ride along with it. Stopping ends emission only: particles already out live to their end.
class ParticleSystem : public Component {
 public:
  enum class Space { Local, World };
  struct Burst {
    float time = 0;  // seconds into each cycle
    int count = 0;
  };
  struct Particle {
    Vec2 position;   // in the simulation space
    Vec2 direction;  // unit
    Vec2 fall;       // velocity gained from gravity
    float speed = 0, size = 0, rotation = 0, spin = 0;
    float age = 0, lifetime = 1;
    Color color;
  };

  ParticleSystem();

  // One cycle of emission; a looping system starts the next at once, any other stops emitting.
  float duration = 1;
  bool looping = true;
  bool playOnAwake = true;
  Space simulationSpace = Space::Local;
  int maxParticles = 1000;

  FloatRange startLifetime{1};
  FloatRange startSpeed{1};
  FloatRange startSize{0.2f};
  FloatRange startRotation{0};  // degrees
  FloatRange angularVelocity{0};  // degrees per second
  Color startColor{1, 1, 1, 1};
  Color startColorAlt{1, 1, 1, 1};  // each particle takes a random mix of the two
  float gravityModifier = 0;        // times 9.81 units/s² downward

  float rateOverTime = 10;     // particles per second
  float rateOverDistance = 0;  // particles per world unit the emitter travels
  std::vector<Burst> bursts;

  // Birth place and heading: a random point within `radius` of the emitter, heading within
  // `arc` degrees centred on `direction` (degrees from +x, turned with the object).
  float radius = 0;
  float arc = 360;
  float direction = 90;

  FloatCurve speedOverLifetime;
  FloatCurve sizeOverLifetime;
  ColorGradient colorOverLifetime;
  // Turns each particle to face where it moves (streaks), on top of its own rotation.
  bool alignToDirection = false;

  Shape shape = Shape::Circle();
  // The drawn box is the particle's size times this: {4, 0.5} draws a streak.
  Vec2 stretch{1, 1};
  int sortingOrder = 0;
  // Removes the object once emission has ended and the last particle is gone.
  bool removeObjectWhenDone = false;
  // A bright flash: left out entirely for a player who asked for reduced motion (who also gets
  // every other particle of the rest).
  bool flash = false;

  // Starts a fresh cycle of emission (bursts at time 0 come out at once).
  void Play();
  // Ends emission; live particles carry on to the end of their life.
  void Stop();
  // Ends emission and takes every particle away.
  void Clear();
  // Emits `count` particles now, whether or not the system is emitting.
  void Emit(int count);

  bool isEmitting() const { return emitting_; }
  // Emitting, or particles still out.
  bool isAlive() const { return emitting_ || !particles_.empty(); }
  std::size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  Vec2 WorldPositionOf(const Particle& p) const;
  // Appends the particles that lie within `halfExtent` of `center` (a view) to `out`.
  void AppendDrawItems(std::vector<DrawItem>& out, Vec2 center, Vec2 halfExtent) const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void EmitAt(Vec2 worldPoint);
  void Simulate(float dt);
  float Pick(const FloatRange& r);

  std::vector<Particle> particles_;
  std::minstd_rand rng_;
  float elapsed_ = 0;         // into the current cycle
  std::size_t nextBurst_ = 0;  // of the bursts sorted by time
  std::vector<Burst> cycleBursts_;
  float timeCredit_ = 0, distanceCredit_ = 0;
  Vec2 lastPosition_;
  bool emitting_ = false;
  bool played_ = false;
  bool passedOver_ = false;
};

}  // namespace platform
