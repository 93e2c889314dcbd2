#include "online/UIShareButton.h"

#include <cstdlib>
#include <string_view>

#include "online/CaptureScreen.h"
#include "online/SNSShare.h"
#include "platform/core/Log.h"
#include "save/SaveDataManager.h"
#include "ui/Localization.h"
#include "ui/ScoreLabels.h"

namespace {
bool IsWebLink(std::string_view link) {
  const bool scheme = link.starts_with("https://") || link.starts_with("http://");
  for (char c : link) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  return scheme && link.size() > 8;
}
}  // namespace

std::string StorePageLinkSetting() {
  const char* setting = std::getenv("PLIMBO_STORE_LINK");
  if (!setting || !*setting) return kDefaultStorePageLink;
  if (IsWebLink(setting)) return setting;
  platform::Log::Warning("PLIMBO_STORE_LINK is not a web link (http:// or https://, no spaces); sharing the shipped page");
  return kDefaultStorePageLink;
}

std::string ComposeShareText(float score, bool japanese, const std::string& storePageLink) {
  const std::string number = FormatScore(score);
  if (japanese) return "Plimboで" + number + "点取った! 超えられる？ " + storePageLink + " #Plimbo #tovik";
  return "On Plimbo, My score is " + number + "! Can you beat this? " + storePageLink + " #Plimbo #tovik";
}

void UIShareButton::ShareThisScreen() {
  const std::uint64_t capture = CaptureScreen::Capture();
  const std::string text = ComposeShareText(SaveDataManager::HighScore(), IsJapaneseDevice(), storePageLink);
  // Waiting for this capture, not just for a file: the last game over left one on disk already.
  SNSShare::ShareImage(text, std::nullopt, capture, platform::Ref<platform::Component>(this));
}

void UIShareButton::ShareBestShot() {
  const std::string text = ComposeShareText(SaveDataManager::PreviousScore(), IsJapaneseDevice(), storePageLink);
  // The run's own picture, which may still be on its way to the disk: the one there now is the
  // previous run's.
  SNSShare::ShareImage(text, std::nullopt, CaptureScreen::LastRequested(), platform::Ref<platform::Component>(this));
}
