#include <gtest/gtest.h>

#include "Harness.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "presentation/ColorManager.h"

using namespace platform;

namespace {

void ExpectColor(const Color& got, const Color& want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1e-5) << what;
  EXPECT_NEAR(got.g, want.g, 1e-5) << what;
  EXPECT_NEAR(got.b, want.b, 1e-5) << what;
  EXPECT_NEAR(got.a, want.a, 1e-5) << what;
}

const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};

}  // namespace

TEST(ColorScheme, FollowsFromTheBackgroundsValueAndHue) {
  struct Case {
    const char* what;
    Color back;
    Color ui, anti, gimmick;
  };
  const Case cases[] = {
      {"the tutorial colour, value exactly 0.8, is light", {0.3f, 0.5f, 0.8f}, kBlack, kWhite, {0.8f, 0.48f, 0, 1}},
      {"grey 0.7 is dark", {0.7f, 0.7f, 0.7f}, kWhite, kBlack, {0, 0.9f, 0.9f, 1}},
      {"just under 0.8 is dark", {0.79f, 0.79f, 0.79f}, kWhite, kBlack, {0, 0.81f, 0.81f, 1}},
      {"value 1 gives obstacle value 0.6", {1, 0.5f, 0.5f}, kBlack, kWhite, {0, 0.6f, 0.6f, 1}},
      {"a dark background lifts the obstacle past 1", {0, 0, 0.5f}, kWhite, kBlack, {1.1f, 1.1f, 0, 1}},
  };
  for (const Case& c : cases) {
    const ColorScheme s = SchemeForBackground(c.back);
    ExpectColor(s.uiColor, c.ui, c.what);
    ExpectColor(s.antiColor, c.anti, c.what);
    ExpectColor(s.gimmickColor, c.gimmick, c.what);
  }
}

namespace {

// A scene with a camera, a colour manager and one graphic of each list.
struct SchemeFixture : EngineHarness {
  SchemeFixture() {
    GameObject& cam = scene().CreateObject("Camera");
    cam.setTag("MainCamera");
    camera = &cam.AddComponent<Camera>();
    GameObject& o = scene().CreateObject("Colors");
    colors = &o.AddComponent<ColorManager>();
    auto graphic = [&]<class T>(std::vector<Ref<T>>& list, Color c) {
      T& g = scene().CreateObject("G").AddComponent<T>();
      g.color = c;
      list.emplace_back(&g);
      return &g;
    };
    uiText = graphic(colors->UITexts, {0.2f, 0.3f, 0.4f, 0});
    uiImage = graphic(colors->UIImages, {0.2f, 0.3f, 0.4f, 0.25f});
    antiText = graphic(colors->UITextsAntiColor, {0.2f, 0.3f, 0.4f, 0.5f});
    antiImage = graphic(colors->UIImagesAntiColor, {0.2f, 0.3f, 0.4f, 0.75f});
    result = &scene().CreateObject("Result").AddComponent<Image>();
    result->color = {0.2f, 0.3f, 0.4f, 0.6f};
    colors->scoreResultImage = Ref<Image>(result);
  }
  Camera* camera;
  ColorManager* colors;
  Text *uiText, *antiText;
  Image *uiImage, *antiImage, *result;
};

}  // namespace

TEST(ColorManager, PaintsRedGreenAndBlueOfTheInterfaceAndKeepsEveryAlpha) {
  SchemeFixture f;
  f.Frames(1);
  f.colors->AdjustColorByBackColor({0.3f, 0.5f, 0.8f, 1});
  ExpectColor(f.camera->backgroundColor, {0.3f, 0.5f, 0.8f, 1}, "the view's background");
  ExpectColor(f.uiText->color, {0, 0, 0, 0}, "a text faded out stays invisible");
  ExpectColor(f.uiImage->color, {0, 0, 0, 0.25f}, "UI image");
  ExpectColor(f.antiText->color, {1, 1, 1, 0.5f}, "opposite text");
  ExpectColor(f.antiImage->color, {1, 1, 1, 0.75f}, "opposite image");
  ExpectColor(f.result->color, {1, 1, 1, 0.6f}, "score result");
  ExpectColor(f.colors->gimmickColor, {0.8f, 0.48f, 0, 1}, "obstacles");
}

TEST(ColorManager, StartDrawsHueThenSaturationThenValueFromTheSharedGenerator) {
  Random::Seed(1234);
  const float h = Random::Range(0.0f, 1.0f), s = Random::Range(0.0f, 1.0f) * 0.7f, v = Random::Range(0.7f, 1.0f);
  const Color expected = Color::FromHSV(h, s, v);
  Random::Seed(1234);
  SchemeFixture f;
  f.Frames(1);
  ExpectColor(f.camera->backgroundColor, expected, "background");
  ExpectColor(f.colors->gimmickColor, SchemeForBackground(expected).gimmickColor, "obstacles");
}

TEST(ColorManager, RecoloursEveryActiveGimmickSpriteEachFrameAndNothingElse) {
  SchemeFixture f;
  f.Frames(1);
  f.colors->AdjustColorByBackColor({0.7f, 0.7f, 0.7f, 1});
  const Color authored{0.1f, 0.2f, 0.3f, 0.5f};
  auto sprite = [&](const char* name, GameObject* parent) -> SpriteRenderer& {
    return f.scene().CreateObject(name, parent).AddComponent<SpriteRenderer>(Shape::Rect(), Vec2{1, 1}, authored);
  };
  // Spawned in the middle of a run, with a part shown and a part hidden.
  SpriteRenderer& body = sprite("Wall", nullptr);
  body.gameObject().setTag("Gimmick");
  SpriteRenderer& part = sprite("Part", &body.gameObject());
  SpriteRenderer& hiddenPart = sprite("HiddenPart", &body.gameObject());
  hiddenPart.gameObject().setActive(false);
  SpriteRenderer& scenery = sprite("Cloud", nullptr);
  SpriteRenderer& asleep = sprite("Sleeping", nullptr);
  asleep.gameObject().setTag("Gimmick");
  asleep.gameObject().setActive(false);
  f.Frames(1);
  ExpectColor(body.color, {0, 0.9f, 0.9f, 1}, "all four channels");
  ExpectColor(part.color, {0, 0.9f, 0.9f, 1}, "an active part");
  ExpectColor(hiddenPart.color, authored, "a hidden part waits until shown");
  ExpectColor(scenery.color, authored, "untagged");
  ExpectColor(asleep.color, authored, "an inactive obstacle");

  asleep.gameObject().setActive(true);
  body.color = authored;
  f.Frames(1);
  ExpectColor(asleep.color, {0, 0.9f, 0.9f, 1}, "once shown");
  ExpectColor(body.color, {0, 0.9f, 0.9f, 1}, "every frame, not once");
}
