#include "save/SaveDataInitializer.h"

#include "save/SaveDataManager.h"

void SaveDataInitializer::OnCreate() {
  if (SaveDataManager::IsFirstPlay()) SaveDataManager::DeleteAllData();
}
