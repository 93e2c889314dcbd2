/*
 * Keeps the greatest climb above the player's starting height, apart from the score, which grows
 * only through AddScore.
 */
#include "score/ScoreManager.h"

#include "platform/engine/Engine.h"

ScoreManager* ScoreManager::Instance() {
  return platform::Engine::Current().scene().Single<ScoreManager>("GameController");
}

void ScoreManager::Start() {
  maxHeight_ = 0;
  playerObject = platform::Ref<platform::GameObject>(scene().FindWithTag("Player"));
  offset = playerObject->transform().position().y;
}

void ScoreManager::CalculateScore() {
  platform::GameObject* p = playerObject.Get();
  if (!p) return;
  const float h = p->transform().position().y - offset;
  // Starting at 2, reaching 7 and falling to 4 leaves 5.
  if (maxHeight_ < h) maxHeight_ = h;
}
