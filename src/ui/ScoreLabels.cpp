#include "ui/ScoreLabels.h"

#include <cstdio>

#include "flow/SaveDataManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"
#include "score/ScoreManager.h"
#include "ui/Localization.h"

std::string FormatScore(float score) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(score));
  return buf;
}

void UIScore::Start() { myTextComponent = GetComponent<platform::Text>(); }

void UIScore::Update() {
  if (ScoreManager* score = ScoreManager::Instance(); score && myTextComponent) {
    myTextComponent->text = FormatScore(score->score());
  }
}

void UIHighScore::OnEnable() {
  myTextComponent = GetComponent<platform::Text>();
  if (myTextComponent) myTextComponent->text = FormatScore(SaveDataManager::HighScore());
}

void UIPreviousScore::OnEnable() {
  myTextComponent = GetComponent<platform::Text>();
  const char* prefix = IsJapaneseDevice() ? "前回: " : "Last: ";
  if (myTextComponent) myTextComponent->text = prefix + FormatScore(SaveDataManager::PreviousScore());
}
