#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"

// The language rule: the device speaks Japanese, or it gets English. Read each time it is asked,
// from the language the program resolved at start-up (--lang, else the system's).
bool IsJapaneseDevice();

// On a label authored in Japanese: swaps in its English text when it starts on a device that is
// not Japanese.
class TextLocalizer : public platform::Component {
 public:
  std::string EnglishText;

  // Stores the English text; off Japanese it shows at once. Code that fills a label before this
  // component has started (a spawned row) gives its English here and it is what the start shows.
  // An empty English text leaves the label as authored rather than blank.
  void SetEnglishText(std::string text);
  void Start() override;
  // Shows the label in the language now spoken, for a label authored once (its Japanese text is
  // the one it had when it started): a language change redraws it where it stands. A label that
  // code has filled since is the code's, and is left as it is.
  void Relocalize();

 private:
  std::optional<std::string> japanese_;
  std::string shown_;
};

// On a sprite: shows englishSprite (a picture's resource path) instead off Japanese.
class SpriteLocalizer : public platform::Component {
 public:
  std::string englishSprite;
  void Start() override;
};

// On a UI image: shows englishImage (a picture's resource path) instead off Japanese.
class ImageLocalizer : public platform::Component {
 public:
  std::string englishImage;
  void Start() override;
};
