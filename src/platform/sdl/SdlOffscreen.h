#pragma once

#include <memory>
#include <string>

#include "platform/Backend.h"

namespace platform {

// A software renderer on a plain surface of 540 x 960: needs no video driver, so the headless
// backend's captures work on any machine. Pictures are read from `assetsFolder`.
std::unique_ptr<OffscreenRenderer> MakeSdlOffscreen(std::string assetsFolder = {});

}  // namespace platform
