/*
 * Swaps labels and pictures authored in Japanese for English ones as they start, unless the device
 * language is "ja" or no English value is given. Labels can also change language later, from the
 * texts that Start remembers.
 */
#include "ui/Localization.h"

#include "platform/engine/Engine.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

bool IsJapaneseDevice() { return platform::Engine::Current().services().language == "ja"; }

void TextLocalizer::SetEnglishText(std::string text) {
  EnglishText = std::move(text);
  if (IsJapaneseDevice() || EnglishText.empty()) return;
  if (auto* label = GetComponent<platform::Text>()) label->text = EnglishText;
}

void TextLocalizer::Start() {
  auto* label = GetComponent<platform::Text>();
  if (!label) return;
  // Taken before SetEnglishText can overwrite the label; Relocalize has no other source for the
  // Japanese.
  japanese_ = label->text;
  SetEnglishText(EnglishText);
  shown_ = label->text;
}

void TextLocalizer::Relocalize() {
  auto* label = GetComponent<platform::Text>();
  // Without japanese_ the label has not started yet, and Start will pick the language itself.
  if (!label || !japanese_ || label->text != shown_) return;
  label->text = IsJapaneseDevice() || EnglishText.empty() ? *japanese_ : EnglishText;
  shown_ = label->text;
}

void SpriteLocalizer::Start() {
  if (IsJapaneseDevice() || englishSprite.empty()) return;
  if (auto* sprite = GetComponent<platform::SpriteRenderer>()) sprite->shape = platform::Shape::Picture(englishSprite);
}

void ImageLocalizer::Start() {
  if (IsJapaneseDevice() || englishImage.empty()) return;
  if (auto* image = GetComponent<platform::Image>()) image->setPicture(englishImage);
}
