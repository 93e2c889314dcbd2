/*
 * Covers the choice between Japanese and English and its effect on a scene. A locale tag is
 * reduced to "ja" or "en", and detection takes the tag from the environment first and from an
 * optional platform callback after that. The localizer tests set the engine's language, build
 * labels and pictures with Japanese content, then run a frame, in which the localizers start and
 * swap in the English content if needed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Harness.h"
#include "platform/render/Sprite.h"
#include "platform/services/Language.h"
#include "platform/ui/Graphic.h"
#include "ui/Localization.h"

using namespace platform;

TEST(Language, JapaneseOnlyForAJapaneseTag) {
  struct Case {
    const char* tag;
    const char* language;
  };
  // The prefix "ja" is not enough: it must end the tag or be followed by a separator, so "jam"
  // counts as English. "j" and the empty tag are shorter than the prefix.
  for (const Case c : {Case{"ja", "ja"}, Case{"ja_JP.UTF-8", "ja"}, Case{"ja-JP", "ja"}, Case{"ja_JP@x", "ja"},
                       Case{"jam", "en"}, Case{"en_US.UTF-8", "en"}, Case{"fr", "en"}, Case{"C", "en"},
                       Case{"POSIX", "en"}, Case{"", "en"}, Case{"j", "en"}}) {
    EXPECT_EQ(LanguageFromLocale(c.tag), c.language) << c.tag;
  }
}

TEST(Language, TheFirstLocaleSettingThatIsSetDecides) {
  ScopedEnv env{"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  setenv("LANG", "en_US.UTF-8", 1);
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(DetectSystemLanguage(), "ja") << "LC_ALL overrides LANG";
  unsetenv("LC_ALL");
  setenv("LANG", "ja_JP.UTF-8", 1);
  // LC_MESSAGES outranks LANG, so the German value settles the matter although LANG names
  // Japanese. Detection does not search on for a supported language.
  setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
  EXPECT_EQ(DetectSystemLanguage(), "en") << "a German device gets English";
  unsetenv("LC_MESSAGES");
  int asked = 0;
  // Builds a callback with a fixed answer that counts its calls, so the test can tell whether the
  // platform was consulted.
  auto platformSays = [&asked](std::string answer) {
    return [&asked, answer] { ++asked; return answer; };
  };
  EXPECT_EQ(DetectSystemLanguage(platformSays("en")), "ja");
  EXPECT_EQ(asked, 0) << "the platform is asked only when the environment names no locale";
  unsetenv("LANG");
  EXPECT_EQ(DetectSystemLanguage(platformSays("ja")), "ja");
  EXPECT_EQ(DetectSystemLanguage(platformSays("")), "en");
  EXPECT_EQ(DetectSystemLanguage(), "en");
  // The two calls with a callback account for both; the call without one falls back to English by
  // itself.
  EXPECT_EQ(asked, 2);
}

namespace {

// Plain pointers to components of an object in the scene, so a label must not be used after its
// scene is gone.
struct LocalizedLabel {
  Text* text;
  TextLocalizer* localizer;
};

LocalizedLabel MakeLabel(Scene& scene, const char* japanese, const char* english) {
  GameObject& o = scene.CreateObject("Label");
  auto& text = o.AddComponent<Text>(japanese, 60);
  auto& localizer = o.AddComponent<TextLocalizer>();
  localizer.EnglishText = english;
  return {&text, &localizer};
}

}  // namespace

TEST(Localizers, EnglishOffJapaneseAndTheSceneAsBuiltOnJapanese) {
  for (const char* lang : {"ja", "en"}) {
    const bool ja = std::string(lang) == "ja";
    // Each language gets a new engine, because localizers act when they start and would not follow
    // a later change.
    EngineHarness h;
    h.engine.services().language = lang;
    LocalizedLabel label = MakeLabel(h.scene(), "タップしてスタート", "Tap to start");
    GameObject& s = h.scene().CreateObject("Sprite");
    auto& sprite = s.AddComponent<SpriteRenderer>(Shape::Picture("ja/logo.png"), Vec2{1, 1}, Color{});
    s.AddComponent<SpriteLocalizer>().englishSprite = "en/logo.png";
    GameObject& i = h.scene().CreateObject("Image");
    auto& image = i.AddComponent<Image>();
    image.setPicture("ja/banner.png");
    i.AddComponent<ImageLocalizer>().englishImage = "en/banner.png";
    // A ranking row spawned and filled in by code before its localizer starts.
    LocalizedLabel row = MakeLabel(h.scene(), "", "");
    row.text->text = "4位";
    // Called before any frame has run. In Japanese the label must keep "4位", although the English
    // text is stored.
    row.localizer->SetEnglishText("4");
    EXPECT_EQ(row.localizer->EnglishText, "4") << "stored either way";
    h.Frames(1);
    EXPECT_EQ(label.text->text, ja ? "タップしてスタート" : "Tap to start") << lang;
    EXPECT_EQ(sprite.shape.picture, ja ? "ja/logo.png" : "en/logo.png") << lang;
    EXPECT_EQ(image.picture(), ja ? "ja/banner.png" : "en/banner.png") << lang;
    EXPECT_EQ(row.text->text, ja ? "4位" : "4") << lang;
  }
}

TEST(Localizers, ActOnceWhenTheyStartAndNeverBlankALabel) {
  EngineHarness h;
  h.engine.services().language = "ja";
  LocalizedLabel early = MakeLabel(h.scene(), "ポーズ中", "Paused");
  // This frame starts the first label's localizer in Japanese. The language is switched only
  // afterwards, so the labels made next are the first to start in English.
  h.Frames(1);
  h.engine.services().language = "en";
  LocalizedLabel late = MakeLabel(h.scene(), "ポーズ中", "Paused");
  LocalizedLabel untranslated = MakeLabel(h.scene(), "ポーズ中", "");
  h.Frames(1);
  EXPECT_EQ(early.text->text, "ポーズ中") << "a change of language reaches only what starts afterwards";
  EXPECT_EQ(late.text->text, "Paused");
  EXPECT_EQ(untranslated.text->text, "ポーズ中") << "no English text given: the label keeps its Japanese";
  late.localizer->SetEnglishText("Pause");
  EXPECT_EQ(late.text->text, "Pause") << "SetEnglishText shows at once off Japanese";
}
