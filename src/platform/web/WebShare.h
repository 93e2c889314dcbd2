#pragma once

#include <functional>
#include <memory>

#include "platform/services/NativeShare.h"

namespace platform {
class Engine;
}

namespace platform::web {

// The page's share. Where the browser shares files (the Web Share API: a phone's own share
// sheet), a share hands it the picture and the text; elsewhere, or when that sheet fails, the
// game's own sheet opens, made by `sheet` with the page's ways for its buttons: the clipboard,
// a download of the picture, the picture in a new tab.
using SheetMaker = std::function<std::unique_ptr<NativeShare>(std::unique_ptr<ShareSheetActions>)>;
std::unique_ptr<NativeShare> MakePageShare(Engine& engine, const SheetMaker& sheet);

}  // namespace platform::web
