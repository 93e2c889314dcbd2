/*
 * Fills the score labels: the live one is rewritten each frame from the score manager, while the
 * stored best and previous scores are read once per enabling. All of them go through FormatScore,
 * so they round alike.
 */
#include "ui/ScoreLabels.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"
#include "save/SaveDataManager.h"
#include "score/ScoreManager.h"
#include "ui/Localization.h"

std::string FormatScore(float score) {
  // Halves go away from zero, as "F0" has it; printf's own rounding would send 2.5 to 2.
  char buf[32];
  // Adding 0.0 turns negative zero into plain zero: -0.3 rounds to -0.0, which would otherwise
  // print as "-0".
  std::snprintf(buf, sizeof buf, "%.0f", std::round(static_cast<double>(score)) + 0.0);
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
