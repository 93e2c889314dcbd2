#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

// Hands a text, a link and the screenshot to the system's share sheet. Every share is independent
// of any other: two presses in a row make two shares, each with its own check.
class SNSShare {
 public:
  static inline const std::string filename = "screenshot.png";

  // The share sheet with the text, the link (may be absent) and a picture file (may be absent).
  static void Share(const std::string& text, const std::optional<std::string>& url,
                    const std::optional<std::string>& uri);
  static void ShareText(const std::string& text, const std::optional<std::string>& url);
  // Returns at once. Shares text and link with the screenshot once the file is there, after a
  // test on a background worker; nothing is shared when it does not appear within the wait.
  // With `minimumCapture`, only a file written by that capture request or a later one counts.
  // With `owner`, the share ends quietly when the owner is gone by then (its scene was left).
  static void ShareImage(const std::string& text, const std::optional<std::string>& url,
                         std::uint64_t minimumCapture = 0, platform::Ref<platform::Component> owner = {});

  // The answer of a check, on the main thread.
  enum class Found { Yes, No, Failed };
  struct CheckResult {
    Found found = Found::No;
    std::string error;  // why, when Failed
  };
  // Tests the file at uri on a background worker until it exists (and `ready` says yes, when
  // given), or until kCheckTimeout of real time has passed, paused game or not; then calls `done`
  // on the main thread. `ready` runs on the worker.
  static void CheckScreenshot(const std::string& uri, std::function<void(CheckResult)> done,
                              std::function<bool()> ready = {});

  static constexpr std::chrono::milliseconds kCheckTimeout{2000};
  static constexpr std::chrono::milliseconds kCheckInterval{50};
};
