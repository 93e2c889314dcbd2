/*
 * Drives the program's frames from the browser's animation frames and carries saved-data and
 * figure reports to functions the page has put on its Module object. RunFrameLoop stores the frame
 * function in a global, and Step then calls it from the browser, tells the page the milliseconds
 * spent, and cancels the loop once the function returns false.
 */
#include <emscripten.h>

#include <functional>
#include <string>

#include "platform/engine/Host.h"
#include "platform/core/Log.h"
#include "platform/services/WriteThroughStore.h"

EM_JS(void, plimbo_frame_done, (double ms), { Module["plimboFrameDone"](ms); });
EM_JS(int, plimbo_storage_kept, (), { return window["plimbo"]["storageKept"] ? 1 : 0; });
EM_JS(void, plimbo_persist, (), { Module["plimboPersist"](); });
EM_JS(void, plimbo_figures, (const char* json), { Module["plimboFigures"](UTF8ToString(json)); });

namespace platform::host {
namespace {

std::function<bool()> frameStep;

void Step(void*) {
  const double start = emscripten_get_now();
  const bool more = frameStep();
  const double spent = emscripten_get_now() - start;
  plimbo_frame_done(spent);
  if (!more) emscripten_cancel_main_loop();
}

}  // namespace

void RunFrameLoop(const std::function<bool()>& frame) noexcept {
  // Copied, since Step runs after this call has unwound and the caller's function may be gone by
  // then.
  frameStep = frame;
  // Frames on the page's animation frames; the call unwinds to the browser and never returns.
  emscripten_set_main_loop_arg(Step, nullptr, 0, 1);
}

std::unique_ptr<KeyValueStore> KeepWrites(std::unique_ptr<KeyValueStore> store) {
  const bool kept = plimbo_storage_kept() != 0;
  // Without storage the store goes back unwrapped, so its writes ask nothing of the page.
  if (!kept) {
    Log::Warning("saved data: this browser keeps nothing for this page (private browsing?); this session's data "
                 "will not be kept");
    return store;
  }
  return std::make_unique<WriteThroughStore>(std::move(store), [] { plimbo_persist(); });
}

void DataFolderChanged() { plimbo_persist(); }

bool WantsFigures() { return true; }

void PublishFigures(const std::string& json) {
  plimbo_figures(json.c_str());
}

}  // namespace platform::host
