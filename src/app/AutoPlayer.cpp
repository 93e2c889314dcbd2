#include "app/AutoPlayer.h"

#include "flow/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"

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
    case GameState::GameOver:
      // A second chance first, through the revive button like a player; else play again.
      if (now - lastTap_ > 0.8) {
        for (const char* name : {"ResultCanvas/ReviveButton", "ResultCanvas/ReloadButton"}) {
          GameObject* o = engine.scene().Find(name);
          const auto* button = o ? o->GetComponent<Button>() : nullptr;
          if (button && button->IsInteractable() && QueueClick(engine, name)) {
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
  engine.QueueInput(e);
}
