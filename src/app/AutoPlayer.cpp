/*
 * Plays the game by queuing input events into the engine. Step reads the game state, then waits
 * out a pause since the last tap, asks the planning bot, or clicks a result button.
 * BallOverlapsPart is a separate geometric test in which bare contact is no overlap.
 */
#include "app/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "flow/GameManager.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"

using namespace platform;

bool BallOverlapsPart(const GameObject& part, float x, float y, float radius) {
  // The shape the physics gives the part, so that a hop the search allows is one the world allows.
  const auto* collider = part.GetComponent<Collider2D>();
  if (!collider) return false;
  const Vec3 p = part.transform().position();
  const Vec2 size = collider->currentSize();
  if (part.GetComponent<CircleCollider2D>()) {
    const float r = 0.5f * std::min(size.x, size.y) + radius;
    return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) < r * r;
  }
  if (!part.GetComponent<BoxCollider2D>()) return false;
  // The ball's centre in the part's own frame, against the box grown by the ball's radius.
  const Vec2 local = Rotate({x - p.x, y - p.y}, -part.transform().rotation());
  // Zero while the centre is within the box's extent on that axis. For a 2 by 1 box and radius
  // 0.5, local (1.4, 0.9) gives dx = dy = 0.4; 0.32 exceeds 0.25, so the ball clears the corner
  // although both gaps are under the radius.
  const float dx = std::max(std::abs(local.x) - size.x * 0.5f, 0.0f);
  const float dy = std::max(std::abs(local.y) - size.y * 0.5f, 0.0f);
  return dx * dx + dy * dy < radius * radius;
}

void AutoPlayer::Step(Engine& engine) {
  GameManager* gm = GameManager::Instance();
  GameObject* player = engine.scene().FindWithTag("Player");
  if (!gm || !player) return;
  const double now = Time::unscaledTime();
  bool tap = false;
  switch (gm->GetCurrentState()) {
    case GameState::Start:
    case GameState::Revive:
      tap = now - lastTap_ > 0.5;
      break;
    case GameState::Play:
      // While a delayed tap is on its way the bot is not asked, so it cannot plan a second tap on
      // top of it.
      tap = now >= pendingUntil_ && bot_.Decide(engine);
      break;
    case GameState::GameOver:
      // A second chance first, through the revive button like a player; else play again.
      if (now - lastTap_ > 0.8) {
        for (const char* name : {"ResultCanvas/ReviveButton", "ResultCanvas/ReloadButton"}) {
          GameObject* o = engine.scene().Find(name);
          const auto* button = o ? o->GetComponent<Button>() : nullptr;
          if (button && button->isInteractable() && QueueClick(engine, name)) {
            lastTap_ = now;
            break;
          }
        }
      }
      return;
    default:
      break;
  }
  if (!tap) return;
  lastTap_ = now;
  InputEvent e;
  e.kind = InputEvent::Kind::PointerDown;
  e.position = {0.5f, 0.42f};
  if (settings_.reactionSeconds > 0 || settings_.noiseSeconds > 0) {
    std::normal_distribution<double> jitter(0, settings_.noiseSeconds);
    const double late = settings_.reactionSeconds + (settings_.noiseSeconds > 0 ? jitter(noise_) : 0);
    // Noise may outweigh the reaction time; the clamp keeps the tap from being dated before now.
    e.time = now + std::max(late, 0.0);
    pendingUntil_ = e.time;
  }
  engine.QueueInput(e);
}
