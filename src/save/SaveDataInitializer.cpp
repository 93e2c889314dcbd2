#include "save/SaveDataInitializer.h"

#include "save/SaveDataManager.h"

void SaveDataInitializer::OnCreate() {
  if (!SaveDataManager::IsFirstPlay()) return;
  SaveDataManager::DeleteAllData();
  // Marked at once, in whichever scene comes first: a registration made on the board before the
  // first run must not be wiped by the Game scene after it. The first-play card stays owed until
  // a run starts.
  SaveDataManager::IsFirstPlay(false);
  SaveDataManager::TutorialPending(true);
}
