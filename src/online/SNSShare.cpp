/*
 * Passes text, a link and a picture path to the platform's share service, holding a picture back
 * until its screenshot is on disk. ShareImage builds the path and the readiness test,
 * CheckScreenshot polls for the file, and its answer reaches a callback that calls Share only when
 * the file was found. Polling runs on a background worker, or once a frame in a build without
 * threads.
 */
#include "online/SNSShare.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "online/CaptureScreen.h"
#include "platform/engine/Engine.h"
#include "platform/core/Log.h"

using platform::Engine;
using platform::Log;

void SNSShare::Share(const std::string& text, const std::optional<std::string>& url,
                     const std::optional<std::string>& uri) {
  Engine::Current().services().share->Share({text, url, uri});
}

void SNSShare::ShareText(const std::string& text, const std::optional<std::string>& url) { Share(text, url, std::nullopt); }

void SNSShare::ShareImage(const std::string& text, const std::optional<std::string>& url, std::uint64_t minimumCapture,
                          platform::Ref<platform::Component> owner) {
  const std::string& folder = Engine::Current().services().dataFolder;
  Log::Info("share: data folder " + folder);
  const std::string uri = folder + "/" + filename;
  // Remembered now because an owner that has since died and one never given both read as null
  // later; without it, a share with no owner would be dropped.
  const bool hasOwner = owner.Get() != nullptr;
  std::function<bool()> ready;
  // With minimumCapture 7, a last written capture of 6 keeps the check waiting, while 7 or 8 ends
  // it. With 0, ready stays empty and any existing file will do.
  if (minimumCapture > 0) ready = [minimumCapture] { return CaptureScreen::LastWritten() >= minimumCapture; };
  CheckScreenshot(
      uri,
      [text, url, uri, owner, hasOwner](CheckResult result) {
        if (hasOwner && !owner.Get()) return;
        switch (result.found) {
          case Found::Yes:
            Log::Info("found screenshot");
            Share(text, url, uri);
            break;
          case Found::No:
            Log::Info("not fount screenshot");
            break;
          case Found::Failed:
            Log::Error("share: cannot check for the screenshot " + uri + ": " + result.error);
            break;
        }
      },
      std::move(ready));
}

void SNSShare::CheckScreenshot(const std::string& uri, std::function<void(CheckResult)> done,
                               std::function<bool()> ready) {
#ifdef PLIMBO_NO_THREADS
  // With no worker, a wait would hold the page's one thread, and the capture waited for is only
  // written by a later frame: look once a frame instead, until the same deadline.
  Engine& engine = Engine::Current();
  const auto deadline = std::chrono::steady_clock::now() + kCheckTimeout;
  // The hook's number is known only once AddFrameHook returns, so the lambda shares this cell to
  // find it when it removes itself.
  auto hook = std::make_shared<int>(0);
  *hook = engine.AddFrameHook([&engine, hook, uri, done = std::move(done), ready = std::move(ready), deadline](float) {
    CheckResult result;
    std::error_code error;
    const bool exists = std::filesystem::exists(uri, error);
    if (error) {
      result = {Found::Failed, error.message()};
    } else if (exists && (!ready || ready())) {
      result.found = Found::Yes;
    } else if (std::chrono::steady_clock::now() < deadline) {
      return;
    }
    engine.RemoveFrameHook(*hook);
    done(result);
  });
#else
  Engine::Current().background().Run(
      [uri, done = std::move(done), ready = std::move(ready)](platform::StopToken stop) -> std::function<void()> {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + kCheckTimeout;
        CheckResult result;
        for (;;) {
          std::error_code error;
          const bool exists = std::filesystem::exists(uri, error);
          if (error) {
            result = {Found::Failed, error.message()};
            break;
          }
          if (exists && (!ready || ready())) {
            result.found = Found::Yes;
            break;
          }
          // Tested after the look, so the file is looked for at least once, and again at the
          // deadline: at 1980 ms the wait below is cut to 20 ms instead of 50. Running out of time
          // leaves the result at its default, No.
          if (Clock::now() >= deadline) break;
          // Returns early when the engine goes away; then nothing is delivered anyway.
          if (stop.wait_until(std::min(deadline, Clock::now() + kCheckInterval))) return {};
        }
        return [done, result] { done(result); };
      });
#endif
}
