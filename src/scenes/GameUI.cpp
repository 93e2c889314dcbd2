/*
 * Builds the title, the pause button and the pause panel, each on its own canvas with a fixed
 * sorting order and two lists of game states. One colour manager object is created first and
 * passed to every builder, since each builder registers its texts and images there as it makes
 * them. Text goes through a shared helper that attaches the English form and sets the outline, so
 * a builder changes only what differs for its own labels.
 */
#include "ui/GameUI.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "presentation/ColorManager.h"
#include "scenes/Scenes.h"
#include "ui/Localization.h"
#include "ui/PauseButton.h"

using namespace platform;

namespace {

// Canvas order, lowest first: title, play controls, pause panel.
constexpr int kTitleOrder = 0;
constexpr int kPlayOrder = 10;
constexpr int kPauseOrder = 20;

// The two lists need not cover every state. The title names only Start and Play, so Pause,
// GameOver and Revive appear in neither of its lists.
GameObject& MakeCanvas(Scene& scene, const char* name, int order, std::initializer_list<GameState> activate,
                       std::initializer_list<GameState> inactivate) {
  GameObject& o = scene.CreateObject(name);
  o.AddComponent<Canvas>().sortingOrder = order;
  auto& canvas = o.AddComponent<GameUICanvas>();
  canvas.ActivateStates = activate;
  canvas.InactivateStates = inactivate;
  return o;
}

// A label authored in Japanese with its English form.
Text& Label(Scene& scene, GameObject& parent, const char* name, const char* japanese, const char* english, float size,
            Vec2 anchor, Vec2 box) {
  GameObject& o = scene.CreateObject(name, &parent);
  auto& text = o.AddComponent<Text>(japanese, size);
  text.Place(anchor, box);
  // The outline is 7% of the size but never under 5: size 130 gives 9.1 and 72 gives 5.04, while
  // anything below about 71.4 gets the floor.
  text.outline = std::max(5.0f, size * 0.07f);
  text.outlineColor = {0, 0, 0, 0.45f};
  o.AddComponent<TextLocalizer>().EnglishText = english;
  return text;
}

void BuildTitle(Scene& scene, ColorManager& colors) {
  GameObject& canvas = MakeCanvas(scene, "TitleCanvas", kTitleOrder, {GameState::Start}, {GameState::Play});
  GameObject& panel = scene.CreateObject("TitlePanel", &canvas);
  panel.AddComponent<Widget>().Stretch();
  // The panel stretches over the whole canvas, so as a raycast target it could catch presses meant
  // for something else.
  panel.GetComponent<Widget>()->raycastTarget = false;
  auto& fade = panel.AddComponent<FadeUI>();
  fade.FadeInTime = 0.3f;
  fade.FadeOutTime = 0.35f;

  Text& name = Label(scene, panel, "TitleName", "Plimbo", "Plimbo", 230, {0.5f, 0.75f}, {1000, 320});
  name.bold = true;
  // Replaces the 16.1 that Label works out for size 230.
  name.outline = 12;
  Text& caption = Label(scene, panel, "TapToStart", "タップしてスタート", "Tap to start", 78, {0.5f, 0.47f}, {1000, 140});
  caption.bold = true;
  caption.gameObject().AddComponent<Blink>().minimum = 0.6f;
  colors.UITexts.emplace_back(&name);
  colors.UITexts.emplace_back(&caption);
}

void BuildPauseButton(Scene& scene, ColorManager& colors) {
  GameObject& canvas = MakeCanvas(scene, "PlayCanvas", kPlayOrder, {GameState::Play},
                                  {GameState::Start, GameState::Pause, GameState::GameOver, GameState::Revive});
  GameObject& o = scene.CreateObject("PauseButton", &canvas);
  auto& disc = o.AddComponent<Image>(Color{0, 0, 0, 1}, Shape::Circle());
  // Top-right, clear of the live score's band across the top centre.
  disc.Place({1, 1}, {150, 150}, {-40, -56});
  disc.tint.a = 0.3f;
  o.AddComponent<GameUI>();
  auto& button = o.AddComponent<Button>();
  button.pressedTint = {0.8f, 0.8f, 0.8f, 1.8f};
  button.shortcut = Key::P;
  auto& pause = o.AddComponent<PauseButton>();
  // The lambda captures nothing because PauseIfPlaying is called on the class, not on this
  // component.
  button.onClick.Add(&pause, "Pause", [] { PauseButton::PauseIfPlaying(); });
  // The disc and its bars go into different lists, which lets the colour manager treat the backing
  // apart from the mark on it.
  colors.UIImagesAntiColor.emplace_back(&disc);
  // The offsets are bar centres: with a width of 24 the bars span 9 to 33 on either side, leaving
  // a gap of 18. Both objects share one name, so a lookup by name cannot tell them apart.
  for (float x : {-21.0f, 21.0f}) {
    GameObject& bar = scene.CreateObject("PauseBar", &o);
    auto& image = bar.AddComponent<Image>(Color{1, 1, 1, 1}, Shape::Rounded(0.35f));
    image.Place({0.5f, 0.5f}, {24, 70}, {x, 0});
    colors.UIImages.emplace_back(&image);
  }
}

void BuildPausePanel(Scene& scene, ColorManager& colors) {
  // Mirrors the play canvas with Play and Pause swapped; Start, GameOver and Revive are on the
  // inactive side of both. Keep the two calls in step when the states change.
  GameObject& canvas = MakeCanvas(scene, "PauseCanvas", kPauseOrder, {GameState::Pause},
                                  {GameState::Start, GameState::Play, GameState::GameOver, GameState::Revive});
  GameObject& panel = scene.CreateObject("UIPause", &canvas);
  // A veil over the view; it takes no press, so the tap that resumes lands on the input surface.
  auto& veil = panel.AddComponent<Image>(Color{0, 0, 0, 1});
  veil.Stretch();
  veil.tint.a = 0.5f;
  panel.AddComponent<UIPause>();
  colors.UIImagesAntiColor.emplace_back(&veil);

  Text& title = Label(scene, panel, "PauseTitle", "ポーズ中", "Paused", 130, {0.5f, 0.7f}, {1000, 200});
  title.bold = true;
  Text& resume = Label(scene, panel, "TapToResume", "タップで再開", "Tap to resume", 72, {0.5f, 0.615f}, {1000, 130});
  resume.bold = true;
  resume.gameObject().AddComponent<Blink>().minimum = 0.6f;
  colors.UITexts.emplace_back(&title);
  colors.UITexts.emplace_back(&resume);
}

}  // namespace

void BuildGameUI(Scene& scene) {
  GameObject& colorObject = scene.CreateObject("ColorManager");
  // The builders use this reference while creating more objects, so the component must keep its
  // address as the scene grows.
  auto& colors = colorObject.AddComponent<ColorManager>();
  // Stacking comes from each canvas's sorting order, not from the order of these calls.
  BuildTitle(scene, colors);
  BuildPauseButton(scene, colors);
  BuildPausePanel(scene, colors);
}
