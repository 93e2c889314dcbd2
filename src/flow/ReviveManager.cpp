#include "flow/ReviveManager.h"

#include "flow/GameManager.h"
#include "platform/core/Handle.h"
#include "platform/core/Log.h"

void ReviveManager::OnRevive() {
  // One revive a run, whoever asks: the run itself holds to it, not only the buttons and the
  // verifier in front of it.
  if (isOnceRevive) {
    platform::Log::Warning("revive: this run has had its revive; a second is refused");
    return;
  }
  isOnceRevive = true;
  GameManager* driver = GameManager::Instance();
  if (!driver) {
    platform::FailWiring("ReviveManager", "the run driver", "is missing (no GameManager tagged \"GameController\")");
  }
  driver->Revive();
}
