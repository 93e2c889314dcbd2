#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GameHarness.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "presentation/ColorManager.h"
#include "save/SaveDataManager.h"
#include "sim/ColorSchemeSeed.h"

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

// Where a scene has the simulation's draws of the scheme: nowhere, or made before or after the
// colour manager's.
enum class SeedAt { None, Before, After };

// A scene with a camera, a colour manager and one graphic of each list.
struct SchemeFixture : EngineHarness {
  explicit SchemeFixture(SeedAt seedAt = SeedAt::None) {
    GameObject& cam = scene().CreateObject("Camera");
    cam.setTag("MainCamera");
    camera = &cam.AddComponent<Camera>();
    ColorSchemeSeed* seed = nullptr;
    if (seedAt == SeedAt::Before) seed = &scene().CreateObject("Seed").AddComponent<ColorSchemeSeed>();
    GameObject& o = scene().CreateObject("Colors");
    colors = &o.AddComponent<ColorManager>();
    if (seedAt == SeedAt::After) seed = &scene().CreateObject("Seed").AddComponent<ColorSchemeSeed>();
    colors->seed = Ref<ColorSchemeSeed>(seed);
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

// In a game scene the simulation's seed makes the three draws, at its place among the course's
// draws, and the manager only reads them: the generator moves by three numbers in all. A seed
// that starts after the manager is a wiring fault, said in one error line, never a silent draw of
// the manager's own that would move the course.
TEST(ColorManager, TakesTheSimulationsDrawsAndDrawsNothingItself) {
  Random::Seed(99);
  const float h = Random::Range(0.0f, 1.0f), s = Random::Range(0.0f, 1.0f) * 0.7f, v = Random::Range(0.7f, 1.0f);
  const float fourth = Random::Value();
  {
    Random::Seed(99);
    SchemeFixture f(SeedAt::Before);
    f.Frames(1);
    ExpectColor(f.camera->backgroundColor, Color::FromHSV(h, s, v), "the seed's background");
    EXPECT_EQ(Random::Value(), fourth) << "three draws in all";
  }
  {
    LogCapture log;
    Random::Seed(99);
    SchemeFixture f(SeedAt::After);
    f.Frames(1);
    EXPECT_EQ(log.Count("error: Colors: ColorManager: seed starts after the colour manager (in Start)"), 1);
    EXPECT_EQ(Random::Value(), fourth) << "the seed's own three draws, and none of the manager's";
  }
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

TEST(Contrast, FollowsTheRelativeLuminanceOfBothColoursInEitherOrder) {
  EXPECT_NEAR(ContrastRatio(kBlack, kWhite), 21, 1e-3);
  EXPECT_NEAR(ContrastRatio(kWhite, kBlack), 21, 1e-3);
  EXPECT_NEAR(ContrastRatio({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.2f}), 1, 1e-6) << "alpha plays no part";
  // sRGB 0.5 grey has a luminance of 0.214: 5.28 against black.
  EXPECT_NEAR(ContrastRatio({0.5f, 0.5f, 0.5f, 1}, kBlack), 5.28f, 0.01f);
  EXPECT_NEAR(ContrastRatio({2, 2, 2, 1}, kBlack), 21, 1e-3) << "channels past 1 count as 1";
}

namespace {

// The real Game scene after its first play, so that its own random scheme stands until a test
// applies another.
struct LegibilityHarness : GameHarness {
  LegibilityHarness() : GameHarness([](Services&) { SaveDataManager::IsFirstPlay(false); }) {}
  ~LegibilityHarness() { ColorManager::SetHighContrast(false); }

  ColorManager& colors() { return *scene().Find("ColorManager")->GetComponent<ColorManager>(); }

  // What each obstacle sprite shows against the background: its edge where it has one.
  float WorstObstacleContrast(Color back) {
    // Up among the first stages' obstacles; the player below holds the view there.
    const Vec3 c = cameraObject().transform().position();
    cameraObject().transform().setPosition({c.x, 12, c.z});
    DrawList list;
    engine.renderer().BuildWorld(*Camera::Main(), list);
    float worst = 21;
    int obstacles = 0;
    for (const DrawItem& item : list.world) {
      if (item.color.r != colors().gimmickColor.r || item.color.g != colors().gimmickColor.g ||
          item.color.b != colors().gimmickColor.b) {
        continue;
      }
      ++obstacles;
      const bool edged = item.edgeColor.a >= 1 && item.edgeWidth > 0;
      worst = std::min(worst, ContrastRatio(edged ? item.edgeColor : item.color, back));
    }
    EXPECT_GT(obstacles, 0) << "the stages in view have obstacles";
    return worst;
  }
  // What each text in the interface colour on the shown canvases shows: against its rim where the
  // rim is opaque and wide enough to stand between it and the background, else the background.
  float WorstTextContrast(Color back) {
    DrawList list;
    std::vector<Canvas*> canvases;
    for (GameObject* root : scene().roots()) {
      for (Canvas* c : root->GetComponentsInChildren<Canvas>()) canvases.push_back(c);
    }
    for (Canvas* c : canvases) c->Draw(list);
    float worst = 21;
    int texts = 0;
    for (const DrawList::Layer& layer : list.screen) {
      for (const TextItem& t : layer.texts) {
        if (t.color.r != colors().scheme().uiColor.r) continue;
        ++texts;
        const bool rimmed = t.outlineColor.a >= 1 && t.outline >= Text::kLegibleOutline;
        worst = std::min(worst, ContrastRatio(t.color, rimmed ? t.outlineColor : back));
      }
    }
    EXPECT_GT(texts, 0) << "the title's texts are up";
    return worst;
  }
};

}  // namespace

TEST(Legibility, ObstaclesAndTextsStandOutOnEveryScheme) {
  struct Case {
    const char* what;
    float h, s, v;
  };
  // The worst of 100,000 schemes drawn as the colour manager draws them, and some plain ones.
  const Case cases[] = {
      {"violet, obstacles of the same brightness", 0.704f, 0.252f, 0.866f},
      {"pink with green obstacles and white text", 0.865f, 0.163f, 0.790f},
      {"grey just under 0.8: white text on light grey", 0.542f, 0.0f, 0.799f},
      {"saturated yellow", 0.16f, 0.7f, 1.0f},
      {"the darkest allowed blue", 0.62f, 0.7f, 0.7f},
      {"the tutorial blue", 0.6f, 0.625f, 0.8f},
      // As they stand, obstacles 2.8:1 and text 4.3:1: just under the bounds, so only an edge and a
      // rim bring them up to 3:1 and 4.5:1.
      {"a muted red between the bounds", 0.0f, 0.45f, 0.7f},
  };
  for (bool high : {false, true}) {
    LegibilityHarness h;
    ColorManager::SetHighContrast(high);
    for (const Case& c : cases) {
      const Color back = Color::FromHSV(c.h, c.s, c.v);
      h.colors().AdjustColorByBackColor(back);
      h.Frames(1);
      const ColorScheme& scheme = h.colors().scheme();
      ExpectColor(h.colors().gimmickColor, SchemeForBackground(back).gimmickColor, "the obstacles keep their colour");
      // WCAG's own figures, written out: a loosened constant must not loosen the check with it.
      EXPECT_GE(h.WorstObstacleContrast(back), 3.0f) << c.what << (high ? ", high contrast" : "");
      EXPECT_GE(h.WorstTextContrast(back), 4.5f) << c.what << (high ? ", high contrast" : "");
      if (high) {
        EXPECT_TRUE(scheme.gimmickEdge && scheme.textRim) << c.what << ": high contrast draws both always";
      }
    }
  }
}

TEST(Legibility, AnEdgeOrARimOnlyWhereTheSchemeNeedsOne) {
  // Dark blue obstacles on light yellow, black text: legible as they are.
  const ColorScheme clear = SchemeForBackground(Color::FromHSV(0.16f, 0.5f, 1.0f));
  EXPECT_FALSE(clear.gimmickEdge);
  EXPECT_FALSE(clear.textRim);
  const ColorScheme pink = SchemeForBackground(Color::FromHSV(0.865f, 0.163f, 0.790f));
  EXPECT_TRUE(pink.gimmickEdge);
  EXPECT_TRUE(pink.textRim);
  ExpectColor(pink.edgeColor, kBlack, "black stands out more from a light pink than white does");
  ExpectColor(SchemeForBackground(Color::FromHSV(0.62f, 0.7f, 0.7f)).edgeColor, kWhite, "white on a dark blue");
}

TEST(Legibility, HighContrastChangesNoColourAndDrawsNothingMoreFromTheGenerator) {
  auto run = [](bool high) {
    ColorManager::SetHighContrast(high);
    Random::Seed(77);
    LegibilityHarness h;
    h.Frames(30);
    const Color back = Camera::Main()->backgroundColor;
    return std::vector<float>{back.r, back.g, back.b, h.colors().gimmickColor.r, h.colors().gimmickColor.g,
                              h.colors().gimmickColor.b, Random::Range(0.0f, 1.0f)};
  };
  EXPECT_EQ(run(false), run(true));
}

TEST(Legibility, TurningHighContrastOnMidSceneShowsFromTheNextFrame) {
  LegibilityHarness h;
  const Color back = Color::FromHSV(0.16f, 0.5f, 1.0f);
  h.colors().AdjustColorByBackColor(back);
  h.Frames(1);
  auto* name = h.scene().Find("TitleCanvas/TitlePanel/TitleName")->GetComponent<Text>();
  ASSERT_FALSE(name->legibleRim);
  ColorManager::SetHighContrast(true);
  h.Frames(1);
  EXPECT_TRUE(name->legibleRim);
  EXPECT_TRUE(h.colors().scheme().gimmickEdge);
}
