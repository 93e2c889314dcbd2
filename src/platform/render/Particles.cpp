/*
 * Runs particle effects from birth to drawing. Play resets the clock and credits and fires the
 * first bursts; each Update then ages the living particles, emits new ones by time, distance and
 * burst, and may remove the object. All emission goes through EmitAt, which enforces the particle
 * limit. Drawing only reads the particles, applying the colour and size curves at that moment.
 * Local particles are stored relative to the object and placed when drawn, while world particles
 * keep the place where they were born.
 */
#include "platform/render/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/services/Settings.h"

namespace platform {
namespace {
constexpr float kGravity = 9.81f;

// Effects draw their own random numbers: their looks must not move the shared generator, which
// stage building and replays depend on.
std::uint32_t NextSeed() {
  static std::uint32_t seed = 12345;
  seed = seed * 1664525u + 1013904223u;
  // The low bit is set only in the returned value, which is therefore never zero; the running
  // state keeps its own bits.
  return seed | 1u;
}

// Keys must be in ascending time order. Life outside their range takes the nearest end value. With
// keys (0, 1) and (0.5, 3), life 0.25 gives k = 0.5 and so 2. Two keys at one time make a step:
// the earlier value holds up to that time, the later one after it.
template <class T, class Lerp>
T EvaluateKeys(const std::vector<std::pair<float, T>>& keys, float life, T none, Lerp lerp) {
  if (keys.empty()) return none;
  if (life <= keys.front().first) return keys.front().second;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const auto& [t1, v1] = keys[i];
    if (life <= t1) {
      const auto& [t0, v0] = keys[i - 1];
      const float span = t1 - t0;
      return lerp(v0, v1, span > 0 ? (life - t0) / span : 1.0f);
    }
  }
  return keys.back().second;
}

Color Mix(Color a, Color b, float k) {
  return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}
}  // namespace

// Without keys the result is 1, so a multiplier curve left empty changes nothing.
float FloatCurve::Evaluate(float life) const {
  return EvaluateKeys<float>(keys, life, 1.0f, [](float a, float b, float k) { return a + (b - a) * k; });
}

Color ColorGradient::Evaluate(float life) const { return EvaluateKeys<Color>(keys, life, Color{}, Mix); }

// An empty or reversed range gives its minimum and draws no random number, which also keeps the
// distribution's need for min <= max.
float ParticleSystem::Pick(const FloatRange& r) {
  if (r.max <= r.min) return r.min;
  return std::uniform_real_distribution<float>(r.min, r.max)(rng_);
}

ParticleSystem::ParticleSystem() : rng_(NextSeed()) {}

void ParticleSystem::OnEnable() {
  // Room for a whole trail while the system is being set up, so that neither its first particle
  // nor a growing trail allocates in a frame of play.
  if (particles_.capacity() == 0) particles_.reserve(static_cast<std::size_t>(std::clamp(maxParticles, 1, 256)));
  Engine::Current().renderer().Add(this);
  // Starting from the present place keeps a move made while disabled from being filled with a
  // trail.
  lastPosition_ = transform().position().xy();
  // Enabling again does not restart an effect that has already played.
  if (playOnAwake && !played_) Play();
}

void ParticleSystem::OnDisable() { Engine::Current().renderer().Remove(this); }

// Particles still alive from an earlier run are kept.
void ParticleSystem::Play() {
  played_ = true;
  emitting_ = true;
  elapsed_ = 0;
  timeCredit_ = distanceCredit_ = 0;
  lastPosition_ = transform().position().xy();
  // The cycle works on a sorted copy, so later edits to `bursts` wait for the next Play. The
  // stable sort keeps bursts of equal time in their listed order.
  cycleBursts_ = bursts;
  std::stable_sort(cycleBursts_.begin(), cycleBursts_.end(), [](const Burst& a, const Burst& b) { return a.time < b.time; });
  nextBurst_ = 0;
  while (nextBurst_ < cycleBursts_.size() && cycleBursts_[nextBurst_].time <= 0) Emit(cycleBursts_[nextBurst_++].count);
}

// Living particles play out; Clear drops them as well.
void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() {
  emitting_ = false;
  particles_.clear();
}

void ParticleSystem::Emit(int count) {
  const Vec2 at = transform().position().xy();
  for (int i = 0; i < count; ++i) EmitAt(at);
}

void ParticleSystem::EmitAt(Vec2 worldPoint) {
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  if (Settings::Current(Settings::Toggle::ReducedMotion)) {
    // Every other particle, and no flashes at all. The effects' own generator is not the shared
    // one, so fewer particles change nothing in the run.
    passedOver_ = !passedOver_;
    if (flash || passedOver_) return;
  }
  Particle p;
  // Heading is spread evenly about `direction`: an arc of 90 around 0 gives -45 to 45 degrees.
  const float heading = direction + Pick({-arc * 0.5f, arc * 0.5f});
  const float offsetAngle = Pick({0, 360});
  // Uniform over the disc, not bunched at its centre.
  const float offsetLength = radius * std::sqrt(Pick({0, 1}));
  const Vec2 offset = Rotate({offsetLength, 0}, offsetAngle);
  // A world particle takes the object's rotation into its direction now and ignores later turns. A
  // local one stores neither place nor rotation of the object, so `worldPoint` goes unused and the
  // particle follows the object.
  if (simulationSpace == Space::World) {
    p.position = worldPoint + offset;
    p.direction = Rotate({1, 0}, heading + transform().rotation());
  } else {
    p.position = offset;
    p.direction = Rotate({1, 0}, heading);
  }
  p.speed = Pick(startSpeed);
  p.size = Pick(startSize);
  p.rotation = Pick(startRotation);
  p.spin = Pick(angularVelocity);
  // The lower bound keeps the divisions by lifetime away from zero.
  p.lifetime = std::max(Pick(startLifetime), 1e-4f);
  p.color = Mix(startColor, startColorAlt, Pick({0, 1}));
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  for (Particle& p : particles_) {
    p.age += dt;
    const float life = std::min(p.age / p.lifetime, 1.0f);
    // Fall builds up apart from the launch speed, so the speed curve slows or quickens only the
    // launch part, never gravity's.
    p.fall.y -= kGravity * gravityModifier * dt;
    const Vec2 velocity = p.direction * (p.speed * speedOverLifetime.Evaluate(life)) + p.fall;
    p.position = p.position + velocity * dt;
    p.rotation += p.spin * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::Update() {
  const float dt = Time::deltaTime();
  // Returning before lastPosition_ is updated leaves any move made in a frame without time to the
  // next one that has some.
  if (dt <= 0) return;
  // Ageing comes before emission, so new particles are first moved in the next frame and appear
  // where they were born.
  Simulate(dt);
  const Vec2 now = transform().position().xy();
  if (emitting_) {
    const Vec2 from = lastPosition_;
    // New particles are spread along the path of this frame, so a fast emitter leaves an even trail.
    auto emitAlong = [&](float& credit) {
      // Only whole particles are emitted and the fraction is carried over. At rate 10 and dt 0.25
      // the credit is 2.5: two particles, at half and at the full path, and 0.5 is kept.
      const int n = static_cast<int>(std::floor(credit));
      credit -= static_cast<float>(n);
      for (int i = 0; i < n; ++i) EmitAt(from + (now - from) * (static_cast<float>(i + 1) / static_cast<float>(n)));
    };
    timeCredit_ += std::max(rateOverTime, 0.0f) * dt;
    emitAlong(timeCredit_);
    distanceCredit_ += std::max(rateOverDistance, 0.0f) * (now - from).Length();
    emitAlong(distanceCredit_);

    elapsed_ += dt;
    auto fireDue = [this] {
      while (nextBurst_ < cycleBursts_.size() && cycleBursts_[nextBurst_].time <= elapsed_) Emit(cycleBursts_[nextBurst_++].count);
    };
    fireDue();
    if (elapsed_ >= duration) {
      if (looping && duration > 0) {
        // The overshoot carries into the next cycle, so the period does not drift: with duration
        // 1, 1.25 becomes 0.25, and bursts due by then fire at once.
        elapsed_ = std::fmod(elapsed_, duration);
        nextBurst_ = 0;
        fireDue();
      } else {
        emitting_ = false;
      }
    }
  }
  lastPosition_ = now;
  // Once removed, the object gets no further Update, so this runs once.
  if (removeObjectWhenDone && played_ && !isAlive()) scene().Remove(gameObject());
}

Vec2 ParticleSystem::WorldPositionOf(const Particle& p) const {
  if (simulationSpace == Space::World) return p.position;
  return transform().position().xy() + Rotate(p.position, transform().rotation());
}

void ParticleSystem::AppendDrawItems(std::vector<DrawItem>& out, Vec2 center, Vec2 halfExtent) const {
  // What WorldPositionOf does for each particle, with the emitter's placement looked up once.
  const bool local = simulationSpace == Space::Local;
  const float turn = local ? transform().rotation() : 0.0f;
  const Vec2 origin = local ? transform().position().xy() : Vec2{};
  for (const Particle& p : particles_) {
    const float life = std::min(p.age / p.lifetime, 1.0f);
    const Color color = p.color * colorOverLifetime.Evaluate(life);
    const float size = p.size * sizeOverLifetime.Evaluate(life);
    // Invisible particles are skipped but live on, as a curve may bring them back.
    if (color.a <= 0 || size <= 0) continue;
    const Vec2 at = local ? origin + Rotate(p.position, turn) : p.position;
    const Vec2 box{size * stretch.x, size * stretch.y};
    // The longer full side covers the box at any rotation: for 2 by 1 it is 2, while the half
    // diagonal is about 1.12.
    const float reach = std::max(box.x, box.y);
    if (std::abs(at.x - center.x) > halfExtent.x + reach || std::abs(at.y - center.y) > halfExtent.y + reach) continue;
    float rotation = p.rotation + turn;
    if (alignToDirection) {
      const Vec2 v = p.direction * p.speed + p.fall;
      if (v.x != 0 || v.y != 0) rotation += std::atan2(v.y, v.x) * kRad2Deg;
    }
    out.push_back({&shape, at, box, rotation, color});
  }
}

}  // namespace platform
