/*
 * Ties the engine's loss of focus to a pause that acts only in Play. The subscription is removed
 * under the same owner and name it was added with.
 */
#include "ui/PauseButton.h"

#include <cmath>

#include "flow/GameManager.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"

void PauseButton::PauseIfPlaying() {
  GameManager* gm = GameManager::Instance();
  if (gm && gm->GetCurrentState() == GameState::Play) gm->Pause();
}

void PauseButton::OnEnable() {
  platform::Engine::Current().focusLost.Add(this, "PauseIfPlaying", [] { PauseIfPlaying(); });
}

void PauseButton::OnDisable() { platform::Engine::Current().focusLost.Remove(this, "PauseIfPlaying"); }

