#include "app/AutoPlayer.h"

#include "flow/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

using namespace platform;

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
    case GameState::Play: {
      // Flap once the climb has turned into a fall: a steady, gentle ascent.
      const auto* body = player->GetComponent<Rigidbody2D>();
      tap = body && body->velocity().y < -0.5f && now - lastTap_ > 0.15;
      break;
    }
    default:
      break;
  }
  if (!tap) return;
  lastTap_ = now;
  InputEvent e;
  e.kind = InputEvent::Kind::PointerDown;
  e.position = {0.5f, 0.42f};
  engine.QueueInput(e);
}
