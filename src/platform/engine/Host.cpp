/*
 * Host functions for a plain process: frames run back to back, and the others pass through or do
 * nothing.
 */
#include "platform/engine/Host.h"

namespace platform::host {

void RunFrameLoop(const std::function<bool()>& frame) noexcept {
  while (frame()) {
  }
}

std::unique_ptr<KeyValueStore> KeepWrites(std::unique_ptr<KeyValueStore> store) { return store; }

void DataFolderChanged() {}

bool WantsFigures() { return false; }

void PublishFigures(const std::string&) {}

}  // namespace platform::host
