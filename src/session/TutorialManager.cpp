#include "session/TutorialManager.h"

#include "platform/engine/Engine.h"
#include "presentation/ColorManager.h"
#include "save/SaveDataManager.h"

void TutorialManager::Start() {
  if (!SaveDataManager::IsFirstPlay()) return;
  if (ColorManager* colors = colorManager.Get()) colors->AdjustColorByBackColor({0.3f, 0.5f, 0.8f, 1});
  if (TutorialCanvas) scene().Spawn(*TutorialCanvas);
  SaveDataManager::IsFirstPlay(false);
}
