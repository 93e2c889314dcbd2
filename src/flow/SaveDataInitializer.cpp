/*
 * Clears the saved data, settings excepted, when IsFirstPlay reads as 1, as it also does when
 * absent.
 */
#include "flow/SaveDataInitializer.h"

#include "flow/SaveDataManager.h"

#include "online/RankingManager.h"
#include "platform/engine/Engine.h"

void SaveDataInitializer::OnCreate() {
  if (SaveDataManager::IsFirstPlay()) SaveDataManager::DeleteAllData();
}
