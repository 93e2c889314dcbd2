#pragma once

namespace platform {

// Frame time, sampled once per frame by the engine. `deltaTime` is scaled by the global time scale
// and capped at kMaxFrameSeconds; `unscaledDeltaTime` is the same frame in real seconds.
class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;
  static constexpr float kMaxFrameSeconds = 1.0f / 3.0f;

  static float deltaTime() { return state_.deltaTime; }
  static float unscaledDeltaTime() { return state_.unscaledDeltaTime; }
  static float fixedDeltaTime() { return kFixedDeltaTime; }
  // Seconds of scaled and of real time since the engine started.
  static double time() { return state_.time; }
  static double unscaledTime() { return state_.unscaledTime; }
  static long frameCount() { return state_.frameCount; }

  // The global time scale; 0 freezes scaled time. It belongs to the engine, not to a scene, so it
  // survives scene loads.
  static float timeScale() { return state_.timeScale; }
  static void setTimeScale(float scale) { state_.timeScale = scale < 0 ? 0 : scale; }

 private:
  friend class Engine;
  struct State {
    float deltaTime, unscaledDeltaTime, timeScale;
    double time, unscaledTime;
    long frameCount;
  };
  static inline State state_{0, 0, 1, 0, 0, 0};
};

}  // namespace platform
