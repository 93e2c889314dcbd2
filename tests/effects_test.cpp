/*
 * Exercises the authored presentation effects in a live scene: finding them by key, copying them
 * onto a target, and watching how the copies move, draw and go away. The fixture registers the
 * templates and a small scene, loads it and runs one frame, so a test begins with a player, a main
 * camera and an effect player in place. Tests then call Create, advance time in fixed frames
 * through the harness and inspect the copy. The accessors look their object up on each call, so
 * they keep working after a scene reload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "presentation/EffectPlayer.h"
#include "scenes/PresentationTemplates.h"

using namespace platform;

namespace {

// A scene "Effects" with the authored effect player, a player-like target and a main camera.
struct EffectTest : ::testing::Test {
  EffectTest() {
    h.UseAssets();
    RegisterPresentationTemplates(h.engine);
    h.engine.RegisterScene("Effects", [](Scene& scene) {
      GameObject& cam = scene.CreateObject("Main Camera");
      cam.setTag("MainCamera");
      cam.transform().setPosition({0, 2, -10});
      cam.AddComponent<Camera>();
      GameObject& player = scene.CreateObject("Player");
      player.setTag("Player");
      player.transform().setPosition({0, 1, 0});
      BuildPresentationObjects(scene);
    });
    h.engine.LoadScene("Effects");
    h.Frames(1);
  }
  // The accessors dereference the lookup directly, so the scene must hold an active object with
  // that tag when they are called.
  GameObject& player() { return *h.scene().FindWithTag("Player"); }
  GameObject& camera() { return *h.scene().FindWithTag("MainCamera"); }
  EffectPlayer& effects() { return *EffectPlayer::Instance(); }

  // Each frame advances 0.05 s, so 20 frames make one second; the frame counts in the tests depend
  // on it.
  EngineHarness h{0.05f};
};

// Every authored effect, the target it is made on, and whether it removes itself once played.
struct Authored {
  // Serves both as the lookup key and as the expected name of the template behind it.
  const char* key;
  bool onCamera;
  bool endsByItself;
};
const Authored kEffects[] = {
    {"PlayerCollision", false, false}, {"PlayerStar", false, false}, {"SpreadStars", false, true},
    {"SpreadLines", false, true},      {"AddScore", true, false},
};

}  // namespace

TEST_F(EffectTest, TheAuthoredListHasEveryEffectOnceWithItsTemplate) {
  // The message is evaluated only when the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(h.log.lines.empty()) << h.log.lines.front();
  for (const Authored& a : kEffects) {
    const EffectObject& e = effects().effectList.GetEffect(a.key);
    ASSERT_NE(e.effect_template, nullptr) << a.key;
    EXPECT_EQ(e.effect_template->name, a.key);
  }
}

TEST_F(EffectTest, LookupIsExactAndBadEntriesAreOneErrorLineEach) {
  // A bad entry does not abort the load: the list still comes back and serves "Stars". The key
  // "Twice" names two different templates, and its lookup throws instead of picking one of them.
  const nlohmann::json json = {{"effectList",
                                {{{"key_name", "Stars"}, {"effect_template", "SpreadStars"}},
                                 {{"key_name", "Twice"}, {"effect_template", "SpreadStars"}},
                                 {{"key_name", "Twice"}, {"effect_template", "SpreadLines"}},
                                 {{"key_name", "Nowhere"}, {"effect_template", "NoSuchTemplate"}},
                                 {{"effect_template", "SpreadLines"}}}}};
  const EffectList list = EffectList::FromJson(json, h.engine, "test effects");
  EXPECT_EQ(h.log.lines.size(), 2u);
  EXPECT_TRUE(h.log.Contains("NoSuchTemplate"));
  EXPECT_EQ(list.GetEffect("Stars").effect_template->name, "SpreadStars");
  // "stars" differs from a valid key only in case, which shows that lookup is case-sensitive.
  for (const char* bad : {"stars", "Twice", "Nowhere", ""}) EXPECT_THROW(list.GetEffect(bad), std::runtime_error) << bad;
  // Without the "effectList" key there is no list to read, so this throws, while a bad entry
  // inside a list is only logged.
  EXPECT_THROW(EffectList::FromJson({{"effects", 1}}, h.engine, "x"), std::runtime_error);

  // Counted before the failing call, to show that Create throws before it attaches anything to the
  // target.
  const std::size_t children = player().children().size();
  EXPECT_THROW(effects().Create(player(), "NoSuchEffect"), std::runtime_error);
  EXPECT_EQ(player().children().size(), children) << "nothing spawned";
}

TEST_F(EffectTest, ACopyIsAChildOfItsTargetAndFollowsIt) {
  GameObject& star = effects().Create(player(), "PlayerStar");
  EXPECT_EQ(star.parent(), &player());
  EXPECT_EQ(star.name(), "PlayerStar");
  EXPECT_EQ(star.transform().localPosition(), (Vec3{0, 0, 0}));
  player().transform().setPosition({0.5f, 4, 0});
  // The local offset is zero, so the copy's world position equals the player's exactly.
  EXPECT_EQ(star.transform().position(), (Vec3{0.5f, 4, 0}));
}

TEST_F(EffectTest, OnlyTheEffectsNobodyRemovesEndByThemselves) {
  // Handles turn null when their object is destroyed, so they can still be tested after an effect
  // has removed itself; plain pointers would dangle.
  std::vector<Ref<GameObject>> copies;
  for (const Authored& a : kEffects) copies.emplace_back(&effects().Create(a.onCamera ? camera() : player(), a.key));
  h.Frames(60);  // 3 s
  // Copies were added in table order, so index i names the same effect in both. An empty handle
  // means that the copy is gone.
  for (std::size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(!copies[i], kEffects[i].endsByItself) << kEffects[i].key;
}

TEST_F(EffectTest, TheStarTrailIsLeftBehindAsThePlayerClimbsAndStopsWhenTold) {
  GameObject& star = effects().Create(player(), "PlayerStar");
  const std::vector<ParticleSystem*> systems = star.GetComponentsInChildren<ParticleSystem>();
  ASSERT_FALSE(systems.empty());
  h.Frames(5);
  for (const ParticleSystem* ps : systems) EXPECT_EQ(ps->particleCount(), 0u) << "emits by distance, not time";
  // Climbs 0.3 a frame for 10 frames, 3 units in all, with a frame after each move so that the
  // systems see the distance grow.
  for (int i = 0; i < 10; ++i) {
    player().transform().Translate({0, 0.3f, 0});
    h.Frames(1);
  }
  const float top = player().transform().position().y;
  for (const ParticleSystem* ps : systems) {
    ASSERT_GT(ps->particleCount(), 0u);
    float lowest = top;
    // Compares in world space, because the player has moved on since the older particles were
    // emitted.
    for (const auto& p : ps->particles()) lowest = std::min(lowest, ps->WorldPositionOf(p).y);
    EXPECT_LT(lowest, top - 1) << "left behind, below the player";
  }
  // After Stop the player climbs another 12 units over 2 s. A count of zero therefore needs both
  // no new emission despite the movement and the old particles having run out.
  for (ParticleSystem* ps : systems) ps->Stop();
  for (int i = 0; i < 40; ++i) {
    player().transform().Translate({0, 0.3f, 0});
    h.Frames(1);
  }
  for (const ParticleSystem* ps : systems) EXPECT_EQ(ps->particleCount(), 0u);
  EXPECT_FALSE(star.isRemoved()) << "its holder decides when it goes";
}

TEST_F(EffectTest, TheScoreLabelKeepsItsPlaceOnScreenAndLetsTapsThrough) {
  GameObject& tapSurface = h.scene().CreateObject("TapSurface");
  // Stretched to fill its parent area, so it lies under the label and should receive the hit at
  // the label's centre.
  tapSurface.AddComponent<Widget>().Stretch();

  GameObject& score = effects().Create(camera(), "AddScore");
  Text* text = score.GetComponentInChildren<Text>();
  ASSERT_NE(text, nullptr);
  text->text = "+12";
  // Draws the canvas into a fresh list and returns the first screen text. With no text it returns
  // a default item, so the "+12" check fails cleanly.
  auto drawnText = [&] {
    DrawList list;
    score.GetComponent<Canvas>()->Draw(list);
    for (const auto& layer : list.screen) {
      for (const auto& t : layer.texts) return t;
    }
    return TextItem{};
  };
  const TextItem before = drawnText();
  EXPECT_EQ(before.text, "+12");
  // The label hangs under the camera, so a 30 unit move would shift its anchor if it were placed
  // in the world.
  camera().transform().Translate({0, 30, 0});
  EXPECT_EQ(drawnText().anchor, before.anchor);
  EXPECT_EQ(h.engine.events().HitTest(text->rect().Center()), tapSurface.GetComponent<Widget>());
}

TEST_F(EffectTest, ASecondEffectPlayerRemovesItselfAndAReloadedSceneServesWithItsOwn) {
  EffectPlayer* first = EffectPlayer::Instance();
  GameObject& extra = h.scene().CreateObject("EffectPlayer");
  extra.setTag("EffectPlayer");
  extra.AddComponent<EffectPlayer>();
  // No frame has run since the component was added, so the duplicate marks itself removed during
  // AddComponent and the first instance stays in charge.
  EXPECT_TRUE(extra.isRemoved());
  EXPECT_EQ(EffectPlayer::Instance(), first);

  h.engine.ReloadScene();
  h.Frames(1);
  EffectPlayer* second = EffectPlayer::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(h.scene().FindAllWithTag("EffectPlayer").size(), 1u);
  // Both accessors resolve again here, so the copy is made by the new scene's effect player on the
  // new scene's player.
  EXPECT_EQ(effects().Create(player(), "SpreadLines").parent(), &player());
}
