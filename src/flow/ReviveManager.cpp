/*
 * Marks the revive as spent before handing over to the driver, which does the actual reviving.
 */
#include "flow/ReviveManager.h"

#include "flow/GameManager.h"
#include "platform/core/Handle.h"

void ReviveManager::OnRevive() {
  isOnceRevive = true;
  GameManager* driver = GameManager::Instance();
  if (!driver) {
    platform::FailWiring("ReviveManager", "the run driver", "is missing (no GameManager tagged \"GameController\")");
  }
  driver->Revive();
}
