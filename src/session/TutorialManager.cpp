#include "session/TutorialManager.h"

#include "flow/GameManager.h"
#include "platform/engine/Engine.h"
#include "presentation/ColorManager.h"
#include "save/SaveDataManager.h"

void TutorialManager::Start() {
  // Owed from the first play's wipe until a run has really started, so that a newcomer who first
  // changes the language or looks at the ranking still meets it.
  if (!SaveDataManager::TutorialPending()) return;
  if (ColorManager* colors = colorManager.Get()) colors->AdjustColorByBackColor({0.3f, 0.5f, 0.8f, 1});
  if (TutorialCanvas) scene().Spawn(*TutorialCanvas);
  GameManager::stateChanged.Add(this, "OnStateChanged", [](GameState state) {
    if (state == GameState::Play && SaveDataManager::TutorialPending()) SaveDataManager::TutorialPending(false);
  });
}
