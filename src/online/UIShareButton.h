#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"

// The game's page in the app store, as shipped; the setting PLIMBO_STORE_LINK replaces it.
inline constexpr const char* kDefaultStorePageLink = "https://play.google.com/store/apps/details?id=com.plimbo.game";

// PLIMBO_STORE_LINK when it holds a web link (http or https, no spaces), else the shipped page;
// a setting that is not a web link is named in one warning line.
std::string StorePageLinkSetting();

// The text that goes with a shared score, in the device's language: the score as a whole number
// (nearest), then the link, then the hashtags.
std::string ComposeShareText(float score, bool japanese, const std::string& storePageLink);

// Bound to a share button. Each press is one share of its own.
class UIShareButton : public platform::Component {
 public:
  std::string storePageLink = kDefaultStorePageLink;

  // Captures the screen now and shares that capture with the best score, once it is on disk.
  void ShareThisScreen();
  // Shares the screenshot already on disk (the last game over's) with the last run's score.
  void ShareBestShot();
};
