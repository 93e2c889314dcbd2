/*
 * Drives the UI through a headless-style loop: build a scene, queue input events, run frames, then
 * read back state or a draw list. Queued input takes effect only when a frame runs, so each step
 * pairs a Send or QueueClick with Frames before it checks anything. The first tests use small
 * scenes of their own for presses, scrolling, drawing and text entry; the middle ones drive panel
 * showing and fading from a state the test sets; the last ones run the whole game. Positions are
 * in a canvas 1080 wide and 1920 tall with y growing upwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "GameHarness.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"
#include "ui/FadeUI.h"
#include "ui/GameUI.h"
#include "ui/GameUICanvas.h"
#include "ui/PauseButton.h"

using namespace platform;

namespace {

// Counts presses that reach it: stands in for the game's input surface.
class TapCounter : public Component, public PointerDownHandler {
 public:
  void OnPointerDown(const PointerEvent&) override { ++taps; }
  int taps = 0;
};

// A full-view input surface under a canvas with one button in the middle.
struct ButtonFixture : EngineHarness {
  // The surface sits at layer -1000 so that it gets only the presses nothing above it takes; a
  // test can then tell a click from a tap by which counter rose. The click handler captures this,
  // so a fixture must stay where it was built.
  ButtonFixture() {
    GameObject& surfaceObject = scene().CreateObject("Surface");
    surfaceObject.AddComponent<Widget>().Stretch();
    surfaceObject.GetComponent<Widget>()->layer = -1000;
    surface = &surfaceObject.AddComponent<TapCounter>();
    canvas = &scene().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject& b = scene().CreateObject("Button", canvas);
    image = &b.AddComponent<Image>(Color{1, 1, 1, 1});
    image->Place({0.5f, 0.5f}, {300, 120});
    button = &b.AddComponent<Button>();
    button->onClick.Add(button, "Count", [this] { ++clicks; });
    Frames(1);
  }
  GameObject* canvas;
  TapCounter* surface;
  Image* image;
  Button* button;
  int clicks = 0;
};

}  // namespace

TEST(Pointer, APressOnAVisibleInteractiveButtonClicksItAndRaisesNoTap) {
  struct Case {
    const char* what;
    void (*set)(ButtonFixture&);
    int clicks, taps;
  };
  // Each case after the first takes away one condition for a click and expects the same press to
  // fall through to the surface, so clicks and taps add up to 1 in every row.
  const Case cases[] = {
      {"shown and interactive", [](ButtonFixture&) {}, 1, 0},
      {"switched off", [](ButtonFixture& f) { f.button->interactable = false; }, 0, 1},
      {"hidden", [](ButtonFixture& f) { f.button->gameObject().setActive(false); }, 0, 1},
      {"faded to nothing", [](ButtonFixture& f) { f.image->color.a = 0; }, 0, 1},
      {"canvas hidden", [](ButtonFixture& f) { f.canvas->setActive(false); }, 0, 1},
  };
  // A new fixture for each case, since set changes the scene and both counters must start at 0.
  for (const Case& c : cases) {
    ButtonFixture f;
    c.set(f);
    // Where the button is, or would be.
    f.Send(InputEvent::Kind::PointerDown, {540, 960});
    f.Send(InputEvent::Kind::PointerUp, {540, 960});
    f.Frames(1);
    EXPECT_EQ(f.clicks, c.clicks) << c.what;
    EXPECT_EQ(f.surface->taps, c.taps) << c.what;
  }
}

TEST(Pointer, AClickNeedsTheReleaseOverTheButtonAndShowsThePressedLookMeanwhile) {
  ButtonFixture f;
  // The button is 300 by 120 about the canvas centre (540, 960), so it covers x 390 to 690 and y
  // 900 to 1020.
  f.Send(InputEvent::Kind::PointerDown, {540, 960});
  f.Frames(1);
  EXPECT_TRUE(f.button->isPressed());
  EXPECT_EQ(f.image->stateTint, f.button->pressedTint);
  EXPECT_EQ(f.clicks, 0) << "a press alone does not click";
  // y 1500 is well above the button's top edge at 1020. The press is still the button's, so its
  // release elsewhere must clear the pressed look without a click and without handing the surface
  // a tap.
  f.Send(InputEvent::Kind::PointerUp, {540, 1500});
  f.Frames(1);
  EXPECT_FALSE(f.button->isPressed());
  EXPECT_EQ(f.image->stateTint, Color(1, 1, 1, 1));
  EXPECT_EQ(f.clicks, 0) << "released away from the button";
  EXPECT_EQ(f.surface->taps, 0) << "nor is a press that began on the button a tap";

  f.button->interactable = false;
  f.Frames(1);
  EXPECT_EQ(f.image->stateTint, f.button->disabledTint);
}

TEST(Pointer, TheUpperCanvasTakesThePressWhereTwoButtonsOverlap) {
  ButtonFixture f;
  GameObject& upper = f.scene().CreateObject("Upper");
  upper.AddComponent<Canvas>().sortingOrder = 5;
  GameObject& b = f.scene().CreateObject("Other", &upper);
  // The two buttons share a centre, so the point clicked below lies inside both and only the
  // canvas order can decide between them.
  b.AddComponent<Image>().Place({0.5f, 0.5f}, {200, 200});
  int other = 0;
  Button& otherButton = b.AddComponent<Button>();
  otherButton.onClick.Add(&otherButton, "Other", [&] { ++other; });
  // Made after the upper canvas, but under it.
  f.canvas->GetComponent<Canvas>()->sortingOrder = 0;
  f.Frames(1);
  // QueueClick is given the lower button's path, but the click is delivered by position, so the
  // button on the upper canvas gets it.
  ASSERT_TRUE(QueueClick(f.engine, "Canvas/Button"));
  f.Frames(1);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(f.clicks, 0);
}

TEST(Pointer, ADragInAScrollViewScrollsInsteadOfClickingTheRowButton) {
  EngineHarness h;
  GameObject& canvas = h.scene().CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  ScrollView& view = ScrollView::Create(h.scene(), "Board", &canvas);
  view.Place({0.5f, 0.5f}, {800, 600});
  GameObject& content = *view.content;
  int clicks = 0;
  for (int i = 0; i < 10; ++i) {
    GameObject& row = h.scene().CreateObject("Row" + std::to_string(i), &content);
    // The height of 100 is what the content stacks by; the expected scroll range below is worked
    // out from it.
    row.AddComponent<Image>().sizeDelta = {0, 100};
    Button& rowButton = row.AddComponent<Button>();
    rowButton.onClick.Add(&rowButton, "Row", [&] { ++clicks; });
  }
  h.Frames(1);
  // Ten rows of 100 with 16 between: 1144 tall in a 600 view.
  EXPECT_FLOAT_EQ(view.MaxScroll(), 10 * 100 + 9 * 16 - 600);
  // The view covers y 660 to 1260, so the first row spans 1160 to 1260 and the second has its top
  // at 1144, 16 below the first.
  const CanvasRect first = content.children()[0]->GetComponent<Widget>()->rect();
  const CanvasRect second = content.children()[1]->GetComponent<Widget>()->rect();
  EXPECT_FLOAT_EQ(first.y + first.h, view.rect().y + view.rect().h) << "the first row added is on top";
  EXPECT_FLOAT_EQ(second.y + second.h, first.y - 16);

  const Vec2 at = first.Center();
  h.Send(InputEvent::Kind::PointerDown, at);
  h.Frames(1);
  // From the row's centre at y 1210 the finger goes to 1310, 1410 and 1510. It has left the view,
  // whose top is 1260, from the first move on, and the drag must still hold. One frame for each
  // move lets the view see separate steps and so a speed to carry on with.
  for (float dy : {100.0f, 200.0f, 300.0f}) {
    h.Send(InputEvent::Kind::PointerMove, {at.x, at.y + dy});
    h.Frames(1);
  }
  EXPECT_FLOAT_EQ(view.scrollPosition(), 300) << "the content follows the finger up";
  h.Send(InputEvent::Kind::PointerUp, {at.x, at.y + 300});
  h.Frames(1);
  EXPECT_EQ(clicks, 0);
  // The range is 1144 - 600 = 544, so 244 are left at the release; 120 frames give the swipe time
  // to cover them and come to rest.
  h.Frames(120);
  EXPECT_FLOAT_EQ(view.scrollPosition(), view.MaxScroll()) << "the swipe carries on to the end and stops there";

  // The wheel event is given only a kind and an amount, no position, so the pointer is moved over
  // the view first. An amount of 100 is meant to overshoot, to show the clamp at 0.
  InputEvent wheel;
  wheel.kind = InputEvent::Kind::Wheel;
  wheel.wheel = 100;
  h.Send(InputEvent::Kind::PointerMove, view.rect().Center());
  h.engine.QueueInput(wheel);
  h.Frames(1);
  EXPECT_FLOAT_EQ(view.scrollPosition(), 0) << "the wheel scrolls back up, no further than the top";

  // A row scrolled out of the viewport takes no press, though its rect is still there.
  view.ScrollTo(view.MaxScroll());
  h.Frames(1);
  // At full scroll the first row's centre is at 1210 + 544 = 1754: above the view's top at 1260
  // but still on the 1920 tall canvas, so it is the viewport that must refuse the press.
  const Vec2 outside = content.children()[0]->GetComponent<Widget>()->rect().Center();
  ASSERT_GT(outside.y, view.rect().y + view.rect().h);
  h.Send(InputEvent::Kind::PointerDown, outside);
  h.Send(InputEvent::Kind::PointerUp, outside);
  h.Frames(1);
  EXPECT_EQ(clicks, 0);
}

TEST(Drawing, LayersFollowTheHierarchyAndCanvasesTheirOrder) {
  EngineHarness h;
  auto makeCanvas = [&](const char* name, int order) -> GameObject& {
    GameObject& c = h.scene().CreateObject(name);
    c.AddComponent<Canvas>().sortingOrder = order;
    return c;
  };
  GameObject& top = makeCanvas("Top", 10);
  GameObject& bottom = makeCanvas("Bottom", -5);
  GameObject& panel = h.scene().CreateObject("Panel", &bottom);
  panel.AddComponent<Image>().Stretch();
  GameObject& label = h.scene().CreateObject("Label", &panel);
  label.AddComponent<Text>("ラベル", 60);
  GameObject& over = h.scene().CreateObject("Over", &panel);
  over.AddComponent<Image>();
  GameObject& hidden = h.scene().CreateObject("Hidden", &panel);
  hidden.AddComponent<Text>("hidden", 60);
  // The object stays in the hierarchy, so the count of texts below shows that drawing skips
  // inactive children.
  hidden.setActive(false);
  h.scene().CreateObject("TopImage", &top).AddComponent<Image>();
  h.Frames(1);

  // Drawn upper canvas first on purpose: the list has to place layers by sorting order, not by the
  // order of the Draw calls.
  DrawList list;
  top.GetComponent<Canvas>()->Draw(list);
  bottom.GetComponent<Canvas>()->Draw(list);
  // The three layers are the panel with its label, then the image over the label, then the upper
  // canvas's image. Within a layer shapes go under texts, which is why the first two images cannot
  // share one.
  ASSERT_EQ(list.screen.size(), 3u);
  // The image drawn after the label needs a layer of its own, or the label would cover it.
  EXPECT_EQ(list.screen[0].order, -5);
  EXPECT_EQ(list.screen[0].shapes.size(), 1u);
  ASSERT_EQ(list.screen[0].texts.size(), 1u);
  EXPECT_EQ(list.screen[0].texts[0].text, "ラベル");
  EXPECT_EQ(list.screen[1].shapes.size(), 1u);
  EXPECT_TRUE(list.screen[1].texts.empty()) << "a hidden label is not drawn";
  EXPECT_EQ(list.screen[2].order, 10) << "the upper canvas lands on top whatever order they drew in";
}

TEST(Drawing, AScrollViewClipsItsContentToItsViewport) {
  EngineHarness h;
  GameObject& canvas = h.scene().CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  ScrollView& view = ScrollView::Create(h.scene(), "View", &canvas);
  view.Place({0.5f, 0.5f}, {400, 300});
  h.scene().CreateObject("Row", &*view.content).AddComponent<Image>().sizeDelta = {0, 100};
  // Made after the view under the same canvas, so it is drawn next and would show a clip that was
  // left on.
  h.scene().CreateObject("After", &canvas).AddComponent<Image>();
  h.Frames(1);
  DrawList list;
  canvas.GetComponent<Canvas>()->Draw(list);
  // The clip belongs to a whole layer, so the clipped row and the unclipped image need one each.
  ASSERT_EQ(list.screen.size(), 2u);
  EXPECT_TRUE(list.screen[0].clip);
  EXPECT_FLOAT_EQ(list.screen[0].clipW, 400);
  EXPECT_FLOAT_EQ(list.screen[0].clipH, 300);
  EXPECT_FALSE(list.screen[1].clip) << "what follows the scroll view is not clipped";
}

TEST(Drawing, AListClearedForTheNextFrameKeepsNothingOfTheLastButItsRoom) {
  EngineHarness h;
  GameObject& first = h.scene().CreateObject("First");
  first.AddComponent<Canvas>();
  ScrollView& view = ScrollView::Create(h.scene(), "View", &first);
  view.Place({0.5f, 0.5f}, {400, 300});
  // This text sets every attribute checked further down to something other than its default, and
  // is longer than the next one, so anything left in a reused entry would show.
  Text& loud = h.scene().CreateObject("Loud", &*view.content).AddComponent<Text>("ずっと長い見出しの文字列です", 60);
  loud.bold = true;
  loud.outline = 6;
  loud.underlineBegin = 0;
  loud.underlineEnd = 3;
  GameObject& second = h.scene().CreateObject("Second");
  second.AddComponent<Canvas>().sortingOrder = 1;
  h.scene().CreateObject("Plain", &second).AddComponent<Text>("ok", 40);
  // Hidden for now, so that the two frames draw different canvases into the same list.
  second.setActive(false);
  h.Frames(1);

  DrawList list;
  first.GetComponent<Canvas>()->Draw(list);
  ASSERT_EQ(list.screen.size(), 1u);
  ASSERT_TRUE(list.screen[0].clip);
  // Clear must reset each entry as well as the count: the next layer and text may be written into
  // the storage the first frame used.
  list.Clear();
  first.setActive(false);
  second.setActive(true);
  h.Frames(1);
  second.GetComponent<Canvas>()->Draw(list);

  ASSERT_EQ(list.screen.size(), 1u);
  const DrawList::Layer& layer = list.screen[0];
  EXPECT_FALSE(layer.clip);
  EXPECT_EQ(layer.order, 1);
  ASSERT_EQ(layer.texts.size(), 1u);
  const TextItem& text = layer.texts[0];
  EXPECT_EQ(text.text, "ok");
  EXPECT_FALSE(text.bold);
  EXPECT_EQ(text.outline, 0);
  // An underline covers a range of the text, and a begin at or past the end is an empty range. The
  // first text had 0 to 3.
  EXPECT_GE(text.underlineBegin, text.underlineEnd) << "no underline carried over";
  EXPECT_FLOAT_EQ(text.size, 40);

  // Kept storage must not be shared between lists: clearing the copy may not empty the original.
  DrawList copy = list;
  copy.Clear();
  EXPECT_EQ(list.screen.size(), 1u) << "a copy is a list of its own";
}

TEST(TextField, TypesUpToItsLimitInCharactersAndKeepsKeysFromTheGame) {
  ButtonFixture f;
  GameObject& o = f.scene().CreateObject("Name", f.canvas);
  // Centred at y 384 and 120 tall, the field lies clear of the fixture's button, which starts at y
  // 900.
  o.AddComponent<Image>().Place({0.5f, 0.2f}, {600, 120});
  auto& field = o.AddComponent<InputField>();
  // The limit counts characters, not bytes: four kana and a space fill it, though they take 13
  // bytes in UTF-8.
  field.characterLimit = 5;
  GameObject& label = f.scene().CreateObject("Text", &o);
  label.AddComponent<Text>().Stretch();
  field.textComponent = Ref<Text>(label.GetComponent<Text>());
  int ended = 0;
  field.onEndEdit.Add(&field, "Ended", [&] { ++ended; });
  f.Frames(1);
  ASSERT_TRUE(QueueClick(f.engine, "Canvas/Name"));
  f.Frames(1);
  ASSERT_TRUE(field.isFocused());

  // TextEditing carries text an input method is still composing. It is held apart from the field's
  // text until a TextInput commits, which also empties the composition.
  f.Type(InputEvent::Kind::TextEditing, "もび");
  f.Frames(1);
  EXPECT_EQ(field.text(), "") << "a composition is not text yet";
  EXPECT_EQ(field.composition(), "もび");
  f.Type(InputEvent::Kind::TextInput, "モビット");
  // A typed space comes as a key press and as text. The field must take the text and keep the key
  // from the game, where Space would be a tap.
  f.PressKey(Key::Space);
  f.Type(InputEvent::Kind::TextInput, " ");
  // The field already holds five characters, so all three letters are dropped.
  f.Type(InputEvent::Kind::TextInput, "xyz");
  f.Frames(1);
  EXPECT_EQ(field.text(), "モビット ") << "five characters, kana counting one each";
  EXPECT_EQ(field.composition(), "");
  EXPECT_EQ(f.surface->taps, 0) << "Space typed into the field is no tap";

  // The first backspace removes the space, the second the three bytes of the last kana.
  f.PressKey(Key::Backspace);
  f.PressKey(Key::Backspace);
  f.Frames(1);
  EXPECT_EQ(field.text(), "モビッ") << "backspace takes a whole character";

  // This point is outside both the field and the button, so the press reaches the surface as well
  // as taking the focus away.
  f.Send(InputEvent::Kind::PointerDown, {540, 1500});
  f.Frames(1);
  EXPECT_FALSE(field.isFocused()) << "a press elsewhere ends the edit";
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(f.surface->taps, 1) << "and is a tap as usual";
  f.PressKey(Key::Space);
  f.Frames(1);
  EXPECT_EQ(field.text(), "モビッ");
}

// A canvas driven by a state of the test's own, with panels that record their calls.
namespace {

class RecordingPanel : public GameUI {
 public:
  void OnActive() override { calls += "A"; }
  // The base call is what hides the panel. The canvas leaves hiding to the panel itself, so that a
  // fading one can stay until its fade ends. OnActive needs no base call, as showing is not left
  // to it.
  void OnInactive() override {
    calls += "I";
    GameUI::OnInactive();
  }
  std::string calls;
};

// Frames last 0.1 s, so a fade of 1 s moves alpha by 0.1 a frame. Image and text both start at
// 0.5, which leaves room to see a step either way. The canvas reads the state through stateSource,
// so changing the member and running a frame, as Enter does, is a state change to it.
struct CanvasFixture : EngineHarness {
  explicit CanvasFixture(std::vector<GameState> on, std::vector<GameState> off, float fadeIn = 1, float fadeOut = 1)
      : EngineHarness(0.1f) {
    GameObject& c = scene().CreateObject("Canvas");
    c.AddComponent<Canvas>();
    canvas = &c.AddComponent<GameUICanvas>();
    canvas->ActivateStates = std::move(on);
    canvas->InactivateStates = std::move(off);
    canvas->stateSource = [this] { return state; };
    GameObject& p = scene().CreateObject("Plain", &c);
    plain = &p.AddComponent<RecordingPanel>();
    GameObject& f = scene().CreateObject("Fading", &c);
    image = &f.AddComponent<Image>(Color{1, 1, 1, 0.5f});
    fade = &f.AddComponent<FadeUI>();
    fade->FadeInTime = fadeIn;
    fade->FadeOutTime = fadeOut;
    GameObject& t = scene().CreateObject("Label", &f);
    text = &t.AddComponent<Text>("x", 40, Color{1, 1, 1, 0.5f});
    GameObject& late = scene().CreateObject("Late", &c);
    late.AddComponent<RecordingPanel>();
    // Must be hidden before the first frame, because that is when the canvas gathers its panels.
    late.setActive(false);
    lateObject = &late;
  }
  void Enter(GameState s) {
    state = s;
    Frames(1);
  }
  GameState state = GameState::Start;
  GameUICanvas* canvas;
  RecordingPanel* plain;
  FadeUI* fade;
  Image* image;
  Text* text;
  GameObject* lateObject;
};

}  // namespace

TEST(GameUICanvas, StartShowsOrHidesEveryPanelWithoutCallingThemAndSkipsHiddenOnes) {
  for (bool shown : {true, false}) {
    // The state is Start in both rounds; only its presence in the activating list differs, and
    // absence means hidden.
    CanvasFixture f(shown ? std::vector{GameState::Start} : std::vector{GameState::Play}, {GameState::GameOver});
    f.Frames(1);
    EXPECT_EQ(f.canvas->gameUIs.size(), 2u) << "the panel hidden at start is not gathered";
    EXPECT_EQ(f.plain->gameObject().activeSelf(), shown);
    EXPECT_EQ(f.fade->gameObject().activeSelf(), shown);
    EXPECT_EQ(f.plain->calls, "");
    EXPECT_FLOAT_EQ(f.image->color.a, 0.5f) << "no fade at start";
    // Shown by hand, then taken through GameOver, a state that hides the gathered panels. This one
    // must stay up and record no call.
    f.lateObject->setActive(true);
    f.Enter(GameState::Play);
    f.Enter(GameState::GameOver);
    EXPECT_TRUE(f.lateObject->activeSelf()) << "a panel hidden at start is never managed";
    EXPECT_EQ(f.lateObject->GetComponent<RecordingPanel>()->calls, "");
  }
}

TEST(GameUICanvas, ActsOnChangesOnlyAndBothListsMeanUpThenDownInOneFrame) {
  // Pause is in both lists, so entering it runs the activation and then the deactivation. Start is
  // in neither, so the panels begin hidden.
  CanvasFixture f({GameState::Play, GameState::Pause}, {GameState::Pause, GameState::GameOver});
  f.Frames(1);
  f.Enter(GameState::Revive);  // in neither list
  EXPECT_FALSE(f.plain->gameObject().activeSelf());
  EXPECT_EQ(f.plain->calls, "");

  f.Enter(GameState::Play);
  EXPECT_EQ(f.plain->calls, "A");
  EXPECT_TRUE(f.plain->gameObject().activeSelf());
  EXPECT_NEAR(f.image->color.a, 0.6f, 1e-5) << "the fade-in made its first step in the same frame";
  // Hidden behind the canvas's back: if it acted on the state each frame and not on changes, the
  // panel would come back. The 12 frames also outlast the 1 s fade-in.
  f.plain->gameObject().setActive(false);
  f.Frames(12);
  EXPECT_FALSE(f.plain->gameObject().activeSelf()) << "the same state again does nothing";
  EXPECT_FLOAT_EQ(f.image->color.a, 1) << "a complete fade-in ends at 1";

  f.image->color.a = f.text->color.a = 0.5f;
  // The plain panel records A then I. The fading one goes from 0.5 up to 0.6 and back to 0.5
  // within the frame, as each fade takes its first step when it starts.
  f.Enter(GameState::Pause);
  EXPECT_EQ(f.plain->calls, "AAI");
  EXPECT_FALSE(f.plain->gameObject().activeSelf()) << "shown, then hidden again in the frame";
  EXPECT_TRUE(f.fade->gameObject().activeSelf()) << "a fading panel goes when its fade-out ends";
  EXPECT_NEAR(f.image->color.a, 0.5f, 1e-5) << "one step up, then the fade-out's first step down";
  EXPECT_FALSE(f.fade->fadeInSequence.running());
  EXPECT_TRUE(f.fade->fadeOutSequence.running());
  // If the fade-in were still running, its step up would cancel the step down and alpha would stay
  // at 0.5.
  f.Frames(1);
  EXPECT_NEAR(f.image->color.a, 0.4f, 1e-5) << "the stopped fade-in no longer raises it";
  EXPECT_NEAR(f.text->color.a, 0.4f, 1e-5) << "texts fade with images";

  f.Enter(GameState::GameOver);
  EXPECT_EQ(f.plain->calls, "AAI") << "an already hidden panel gets no OnInactive";
}

TEST(FadeUI, ZeroLengthsSideBySideFadesAndTimeScaleZero) {
  {
    CanvasFixture f({GameState::Play}, {GameState::GameOver}, 0, 0);
    f.Frames(1);
    f.Enter(GameState::Play);
    EXPECT_FLOAT_EQ(f.image->color.a, 0.5f) << "FadeInTime 0 makes no step";
    f.Enter(GameState::GameOver);
    EXPECT_FALSE(f.fade->gameObject().activeSelf()) << "FadeOutTime 0 hides at once";
    EXPECT_FLOAT_EQ(f.image->color.a, 0.5f);
  }
  {
    CanvasFixture f({GameState::Start}, {GameState::GameOver});
    f.image->color.a = 0;
    f.Frames(1);
    // Called directly, past the canvas, to start two fades at once. Each steps by 0.1 at the call,
    // giving 0.2 before any frame has run; two frames of 0.2 then make 0.6.
    f.fade->OnActive();
    f.fade->OnActive();
    EXPECT_NEAR(f.image->color.a, 0.2f, 1e-5) << "two fade-ins side by side rise twice as fast";
    f.Frames(2);
    EXPECT_NEAR(f.image->color.a, 0.6f, 1e-5);
    f.Frames(10);
    EXPECT_FLOAT_EQ(f.image->color.a, 1);

    f.fade->OnInactive();
    // Read after OnInactive and not assumed to be 1, since a fade takes its first step when it
    // starts.
    const float held = f.image->color.a;
    Time::setTimeScale(0);
    f.Frames(30);
    EXPECT_FLOAT_EQ(f.image->color.a, held) << "a fade stands still while the time scale is 0";
    EXPECT_TRUE(f.fade->gameObject().activeSelf());
    // The time scale is global, not part of the fixture. It has to go back to 1 for the fade-out
    // to finish.
    Time::setTimeScale(1);
    f.Frames(12);
    EXPECT_FLOAT_EQ(f.image->color.a, 0);
    EXPECT_FALSE(f.fade->gameObject().activeSelf()) << "a complete fade-out hides the panel";
  }
}

TEST(GameScreen, ThePauseButtonIsOfferedOnlyInPlayAndItsPressIsNoTap) {
  GameHarness h;
  EXPECT_FALSE(QueueClick(h.engine, "PlayCanvas/PauseButton")) << "no pause before play";
  EXPECT_TRUE(h.Shown("TitleCanvas", "TitlePanel"));
  h.Tap();
  ASSERT_EQ(h.state(), GameState::Play);
  h.Frames(30);
  EXPECT_FALSE(h.Shown("TitleCanvas", "TitlePanel")) << "the title went with the first tap";

  int taps = 0;
  const Subscription counting = h.input().Subscribe([&] { ++taps; });
  ASSERT_TRUE(QueueClick(h.engine, "PlayCanvas/PauseButton"));
  h.Frames(1);
  EXPECT_EQ(h.state(), GameState::Pause);
  EXPECT_EQ(taps, 0) << "the press went to the button, not the input surface";
  EXPECT_EQ(Time::timeScale(), 0);
  // One more frame lets the canvases act on the new state before their panels are checked.
  h.Frames(1);
  EXPECT_TRUE(h.Shown("PauseCanvas", "UIPause"));
  EXPECT_FALSE(h.Shown("PlayCanvas", "PauseButton"));

  // With the pause panel taking no press, this reaches the input surface as one tap, and that tap
  // resumes play. Input therefore has to work while the time scale is 0.
  h.Press({0.5f, 0.6f});  // on the pause panel: it takes no press
  h.Frames(2);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(h.state(), GameState::Play);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(h.Shown("PauseCanvas", "UIPause"));
  EXPECT_TRUE(h.Shown("PlayCanvas", "PauseButton"));
}

TEST(GameScreen, TheLiveScoreBandIsClearOfThePauseButton) {
  GameHarness h;
  h.Tap();
  GameObject& o = h.scene().CreateObject("Score");
  Widget& band = o.AddComponent<Widget>();
  // The band is placed by the game's own function on a bare widget, so the test measures the real
  // layout. Its top at 1860 is 60 below the canvas's top edge.
  PlaceLiveScore(band);
  const CanvasRect r = band.rect();
  EXPECT_FLOAT_EQ(r.x, 220);
  EXPECT_FLOAT_EQ(r.y + r.h, 1860);
  const CanvasRect pause = h.scene().Find("PlayCanvas/PauseButton")->GetComponent<Widget>()->rect();
  EXPECT_LT(r.x + r.w, pause.x);
  EXPECT_LE(pause.y + pause.h, kCanvasHeight);
}

TEST(GameScreen, PausingOutsidePlayDoesNothing) {
  GameHarness h;
  // Both ways into a pause, the direct call and the loss of focus, are tried at the title, where
  // neither may change the state or the time scale.
  PauseButton::PauseIfPlaying();
  h.LoseFocus();
  h.Frames(1);
  EXPECT_EQ(h.state(), GameState::Start);
  EXPECT_EQ(Time::timeScale(), 1);
  h.Tap();
  h.LoseFocus();
  h.Frames(1);
  EXPECT_EQ(h.state(), GameState::Pause) << "losing focus in play pauses";
  h.Tap();
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST(GameScreen, LabelsAreJapaneseOnAJapaneseDeviceAndEnglishOnAnyOther) {
  for (const char* lang : {"ja", "en"}) {
    // The language is set through the callback that adjusts the services, so a new harness is
    // needed for each one.
    GameHarness h([&](Services& services) { services.language = lang; });
    // The labels are built even when the scene's assets fail to load; only a clean load is the scene as shipped.
    ASSERT_FALSE(h.log.Contains("error:")) << lang << ": " << h.log.lines.front();
    const auto* caption = h.scene().Find("TitleCanvas/TitlePanel/TapToStart")->GetComponent<Text>();
    // lang is a plain char pointer; without the std::string, == would compare addresses and not
    // the text.
    EXPECT_EQ(caption->text, std::string(lang) == "ja" ? "タップしてスタート" : "Tap to start");
  }
}
