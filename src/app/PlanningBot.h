#pragma once

#include <cstdint>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Math.h"

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

// Plans taps over the game's own simulation. The obstacles' motion does not depend on the ball,
// so each decision snapshots their motion state, steps their own FixedUpdate code ahead over the
// horizon while taking down where every touchable part stands at each step, and puts them back as
// they were (re-simulation from a snapshot; the physics world is never stepped or cloned). The
// ball's flight is the physics engine's own integration (a tap sets the rising speed, gravity
// pulls). Every choice over the horizon (wait, flap once, or climb) is then tried against that
// timeline, and the one that stays clear of every part and of the view's bottom edge and ends
// highest wins.
class PlanningBot {
 public:
  struct Settings {
    // The choices to tap or not within the horizon, as steps between them: fine at first, coarser
    // further ahead, 1 s in all.
    std::vector<int> choiceSteps{5, 5, 8, 8, 12, 12};
    float margin = 0.02f;    // kept between the ball and any part: the physics skin is 0.01
  };

  PlanningBot() = default;
  explicit PlanningBot(Settings settings) : settings_(settings) {}

  // True when the best plan taps at the coming step. Call with the run in play and the ball in
  // flight; false when there is no player.
  bool Decide(platform::Engine& engine);

  long decisions() const { return decisions_; }

  // Whether each decision also takes down the plan it chose, for showing (it costs about as much
  // planning again); off, nothing is kept and the decisions are the same either way.
  void KeepPlan(bool on) {
    keepPlan_ = on;
    plan_.clear();
  }
  // The ball's planned positions at each physics step from the last decision on, over the
  // horizon; empty when no plan is kept or the last decision had no player.
  const std::vector<platform::Vec2>& plan() const { return plan_; }

  struct Pose {
    platform::GameObject* object;
    platform::Vec3 position;
    float rotation;
  };
  long simulatedSteps() const { return simulatedSteps_; }

 private:
  struct Part {
    platform::Vec2 at;
    float rotation;
    platform::Vec2 size;
    bool circle;
  };
  bool Overlaps(const Part& part, float y, float radius) const;
  // Walks the choices from `step`; returns the best end height reached by a plan that survives
  // (or the most negative value when none does) and how far the longest one lived.
  // Each stretch between choices: no tap, one tap at its start, or a tap at every step (the
  // steepest climb, which some stages ask for).
  enum class Choice { Wait, Flap, Climb };
  float Search(std::size_t choice, int step, float y, float vy, float camY, Choice tap, int& lived) const;
  // Follows the plan the decision took (`tap` its first choice), at each later choice the one
  // Search rates best, into plan_.
  void TracePlan(float y, float vy, float camY, bool tap);

  Settings settings_;
  std::vector<std::vector<Part>> timeline_;  // parts near the ball at each step ahead
  // The snapshot, kept between decisions so that a steady frame allocates nothing.
  std::vector<StageGimmick*> gimmicks_;
  std::vector<StageGimmick::Motion> motions_;
  std::vector<Pose> poses_;
  float radius_ = 0.3f, halfView_ = 5, gravity_ = -9.81f, flapSpeed_ = 5;
  long decisions_ = 0, simulatedSteps_ = 0;
  bool keepPlan_ = false;
  std::vector<platform::Vec2> plan_;
};
