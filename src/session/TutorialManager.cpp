#include "session/TutorialManager.h"

#include "platform/engine/Engine.h"
#include "presentation/ColorManager.h"
#include "save/SaveDataManager.h"

void TutorialManager::Start() {
  // Owed from the first play's wipe (in whichever scene came first) until the card is shown; shown
  // once, so the next load of the scene comes without it. A language change redraws the card where
  // it stands rather than loading the scene again.
  if (!SaveDataManager::TutorialPending()) return;
  if (ColorManager* colors = colorManager.Get()) colors->AdjustColorByBackColor({0.3f, 0.5f, 0.8f, 1});
  if (TutorialCanvas) scene().Spawn(*TutorialCanvas);
  SaveDataManager::TutorialPending(false);
}
