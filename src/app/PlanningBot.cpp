/*
 * Decides whether the ball should tap at the coming step by trying tap patterns against a forecast
 * of the obstacles. Decide saves the gimmicks' motion and poses, steps them ahead into timeline_,
 * puts them back, and then lets Search fly the ball through that timeline. Search and Overlaps
 * read the timeline and the ball's figures as Decide last set them, so their answers mean nothing
 * before it has run. The ball is taken to stay at x = 0. TracePlan repeats the winning flight for
 * display and leaves the decision alone.
 */
#include "app/PlanningBot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "player/Player.h"

using platform::GameObject;
using platform::Vec2;

namespace {

using Pose = PlanningBot::Pose;

// Keeps raw pointers, so the list is good only while the objects live; Decide fills and uses it
// within one call.
void SavePoses(GameObject& o, std::vector<Pose>& out) {
  out.push_back({&o, o.transform().localPosition(), o.transform().localRotation()});
  for (GameObject* child : o.children()) SavePoses(*child, out);
}

constexpr float kNone = -std::numeric_limits<float>::infinity();

}  // namespace

// Works on the ball's centre at (0, y). A box is tested in its own frame, by the distance to its
// nearest point. An unrotated box 2 wide, level with the ball and 1.2 to the side, leaves dx =
// 0.2: a radius of 0.3 overlaps (0.04 < 0.09), one of 0.1 does not.
bool PlanningBot::Overlaps(const Part& part, float y, float radius) const {
  const float dx0 = -part.at.x, dy0 = y - part.at.y;
  if (part.circle) {
    const float r = 0.5f * std::min(part.size.x, part.size.y) + radius;
    return dx0 * dx0 + dy0 * dy0 < r * r;
  }
  const Vec2 local = platform::Rotate({dx0, dy0}, -part.rotation);
  const float dx = std::max(std::abs(local.x) - part.size.x * 0.5f, 0.0f);
  const float dy = std::max(std::abs(local.y) - part.size.y * 0.5f, 0.0f);
  return dx * dx + dy * dy < radius * radius;
}

// Flies one stretch with the given tap, then recurses over the three choices for the next. With
// six stretches a call from Decide opens up to 3^5 = 243 flights, so one more stretch triples the
// work. `lived` is shared by the whole tree and only grows.
float PlanningBot::Search(std::size_t choice, int step, float y, float vy, float camY, Choice tap, int& lived) const {
  const float dt = platform::Time::kFixedDeltaTime;
  const int end = std::min(step + settings_.choiceSteps[choice], static_cast<int>(timeline_.size()));
  for (int s = step; s < end; ++s) {
    if ((tap == Choice::Flap && s == step) || tap == Choice::Climb) vy = flapSpeed_;
    const float before = y;
    // Velocity changes before position, so even a tapped step feels gravity: it rises by
    // (flapSpeed_ + gravity_ * dt) * dt.
    vy += gravity_ * dt;
    y += vy * dt;
    camY = std::max(camY, y);
    if (y + radius_ <= camY - halfView_) return kNone;
    // The physics meets the parts where this step put them with the ball both where the step
    // found it and where it leaves it.
    for (const Part& part : timeline_[static_cast<std::size_t>(s)]) {
      if (Overlaps(part, before, radius_ + settings_.margin) || Overlaps(part, y, radius_ + settings_.margin)) return kNone;
    }
    lived = std::max(lived, s + 1);
  }
  if (choice + 1 >= settings_.choiceSteps.size()) return y;
  float best = kNone;
  for (Choice next : {Choice::Wait, Choice::Flap, Choice::Climb}) best = std::max(best, Search(choice + 1, end, y, vy, camY, next, lived));
  return best;
}

bool PlanningBot::Decide(platform::Engine& engine) {
  platform::Scene& scene = engine.scene();
  GameObject* player = scene.FindWithTag("Player");
  const platform::Camera* cam = platform::Camera::Main();
  if (!player || !cam) return false;
  const auto* body = player->GetComponent<platform::Rigidbody2D>();
  const auto* me = player->GetComponent<Player>();
  if (!body || !me) return false;
  ++decisions_;
  const float y0 = player->transform().position().y;
  const float vy0 = body->simulated() ? body->velocity().y : 0;
  halfView_ = cam->viewHeight() * 0.5f;
  gravity_ = engine.physics().gravity().y * body->gravityScale();
  flapSpeed_ = me->maxSpeed;
  if (const auto* collider = player->GetComponent<platform::Collider2D>()) {
    radius_ = 0.5f * std::min(collider->currentSize().x, collider->currentSize().y);
  }

  // The snapshot: every gimmick's motion state and the poses of its parts.
  std::vector<StageGimmick*>& gimmicks = gimmicks_;
  std::vector<StageGimmick::Motion>& motions = motions_;
  std::vector<Pose>& poses = poses_;
  gimmicks.clear();
  motions.clear();
  poses.clear();
  scene.ForEachWithTag("Gimmick", [&](GameObject& o) {
    if (auto* g = o.GetComponent<StageGimmick>(); g && !o.isRemoved()) {
      gimmicks.push_back(g);
      motions.push_back(g->SaveMotion());
      SavePoses(o, poses);
    }
  });
  // Parts the ball can reach within the horizon: it rises at most the flap speed, falls faster.
  int horizonSteps = 0;
  for (int n : settings_.choiceSteps) horizonSteps += n;
  const float horizon = static_cast<float>(horizonSteps) * platform::Time::kFixedDeltaTime;
  const float lowest = y0 - 0.5f * std::abs(gravity_) * horizon * horizon - 2, highest = y0 + flapSpeed_ * horizon + 2;
  timeline_.resize(static_cast<std::size_t>(horizonSteps));
  for (int s = 0; s < horizonSteps; ++s) {
    for (StageGimmick* g : gimmicks) {
      try {
        g->FixedUpdate();
      } catch (const std::exception&) {
        // A gimmick that fails to move stands still in the plan, as it does in the game.
      }
    }
    ++simulatedSteps_;
    std::vector<Part>& parts = timeline_[static_cast<std::size_t>(s)];
    parts.clear();
    scene.ForEachWithTag("Gimmick", [&](GameObject& o) {
      const auto* collider = o.GetComponent<platform::Collider2D>();
      if (!collider || collider->isTrigger || o.isRemoved()) return;
      const platform::Vec3 p = o.transform().position();
      const Vec2 size = collider->currentSize();
      // The larger side is more than half the diagonal, so a part is kept whatever its rotation: a
      // 2 by 2 box reaches 1.41 at its corners and is given 2.
      const float reach = std::max(size.x, size.y);
      if (p.y + reach < lowest || p.y - reach > highest || std::abs(p.x) - reach > radius_ + 1) return;
      parts.push_back({p.xy(), o.transform().rotation(), size, o.GetComponent<platform::CircleCollider2D>() != nullptr});
    });
  }
  // Restoring has to follow the last simulated step, or the game would go on with its obstacles a
  // whole horizon ahead. motions_ pairs with gimmicks_ by index, so the two must be filled
  // together.
  for (std::size_t i = 0; i < gimmicks.size(); ++i) gimmicks[i]->RestoreMotion(motions[i]);
  for (const Pose& pose : poses) {
    pose.object->transform().setLocalPosition(pose.position);
    pose.object->transform().setLocalRotation(pose.rotation);
  }

  const float camY = cam->transform().position().y;
  // Flapping now, once or to climb on, starts the same: a tap at the coming step.
  int livedWait = 0, livedFlap = 0;
  const float wait = Search(0, 0, y0, vy0, camY, Choice::Wait, livedWait);
  // Both searches raise the same livedFlap, so it holds the longer life of the two. When waiting
  // dies and a flap survives, `wait` is minus infinity and the tap wins at any height.
  const float flap = std::max(Search(0, 0, y0, vy0, camY, Choice::Flap, livedFlap),
                              Search(0, 0, y0, vy0, camY, Choice::Climb, livedFlap));
  // Caught whatever it does: hold on for as long as it can.
  // Climbing is the point; a plan that waits wins a tie, so no tap is spent for nothing.
  const bool tap = wait == kNone && flap == kNone ? livedFlap > livedWait : flap > wait + 1e-4f;
  if (keepPlan_) TracePlan(y0, vy0, camY, tap);
  return tap;
}

void PlanningBot::TracePlan(float y, float vy, float camY, bool tap) {
  plan_.clear();
  const float dt = platform::Time::kFixedDeltaTime;
  int step = 0;
  Choice next = tap ? Choice::Flap : Choice::Wait;
  if (tap) {
    int lived = 0;
    if (Search(0, 0, y, vy, camY, Choice::Climb, lived) > Search(0, 0, y, vy, camY, Choice::Flap, lived)) next = Choice::Climb;
  }
  for (std::size_t choice = 0; choice < settings_.choiceSteps.size(); ++choice) {
    const int end = std::min(step + settings_.choiceSteps[choice], static_cast<int>(timeline_.size()));
    for (int s = step; s < end; ++s) {
      if ((next == Choice::Flap && s == step) || next == Choice::Climb) vy = flapSpeed_;
      vy += gravity_ * dt;
      y += vy * dt;
      camY = std::max(camY, y);
      plan_.push_back({0, y});
    }
    step = end;
    if (choice + 1 >= settings_.choiceSteps.size()) break;
    float best = kNone;
    Choice chosen = Choice::Wait;
    for (Choice c : {Choice::Wait, Choice::Flap, Choice::Climb}) {
      int lived = 0;
      const float reached = Search(choice + 1, step, y, vy, camY, c, lived);
      // Strictly greater, so equal heights keep the earlier choice, and when nothing survives the
      // trace goes on with Wait.
      if (reached > best) {
        best = reached;
        chosen = c;
      }
    }
    next = chosen;
  }
}
