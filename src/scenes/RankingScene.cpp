#include <cmath>
#include <numbers>
#include <vector>

#include "online/RankingManager.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"
#include "save/SaveDataInitializer.h"
#include "scenes/Scenes.h"
#include "ui/EscapeBack.h"
#include "ui/Localization.h"
#include "ui/SceneChanger.h"

using namespace platform;

namespace {

const Color kBackground{0.12f, 0.16f, 0.30f, 1};
const Color kInk{0.18f, 0.18f, 0.24f, 1};
const Color kLight{1, 1, 1, 1};
const Color kGold{1.0f, 0.76f, 0.16f, 1};
const Color kSilver{0.74f, 0.77f, 0.82f, 1};
const Color kBronze{0.80f, 0.50f, 0.26f, 1};
constexpr float kRowHeight = 112;
// Names on the board stay short enough to fit their row; the service allows up to 64.
constexpr int kNameLimit = 16;

Text& AddText(Scene& scene, GameObject& parent, const char* name, const char* text, float size, Color color) {
  GameObject& o = scene.CreateObject(name, &parent);
  return o.AddComponent<Text>(text, size, color);
}

// A label authored in Japanese with its English form.
Text& Label(Scene& scene, GameObject& parent, const char* name, const char* japanese, const char* english, float size,
            Color color = kLight) {
  Text& text = AddText(scene, parent, name, japanese, size, color);
  text.gameObject().AddComponent<TextLocalizer>().EnglishText = english;
  return text;
}

// A box of `size` centred at `anchor` of the parent (Place pins the box's own same fraction).
// A button's caption keeps clear of the pill's rounded ends: a long caption (Japanese ones are)
// shrinks to the width inside them instead of running edge to edge.
constexpr platform::Vec2 kButtonTextInset{-44, -16};

void Centre(Widget& w, Vec2 anchor, Vec2 size) {
  w.Place(anchor, size);
  w.pivot = {0.5f, 0.5f};
}

// A span of the parent from x0 to x1 (fractions), over its whole height.
void Span(Widget& w, float x0, float x1) {
  w.anchorMin = {x0, 0};
  w.anchorMax = {x1, 1};
  w.pivot = {0.5f, 0.5f};
  w.sizeDelta = {0, 0};
  w.anchoredPosition = {0, 0};
}

Button& RoundedButton(Scene& scene, GameObject& parent, const char* name, Vec2 anchor, Vec2 size, Color color) {
  GameObject& o = scene.CreateObject(name, &parent);
  Centre(o.AddComponent<Image>(color, Shape::Rounded(0.5f)), anchor, size);
  return o.AddComponent<Button>();
}


// The row's root: a light strip the board tints, tagged for the board to find.
void RowBase(GameObject& root) {
  root.setTag("RankContent");
  auto& strip = root.AddComponent<Image>(kLight, Shape::Rounded(0.3f));
  strip.sizeDelta = {0, kRowHeight};
}

// A right-pointing triangle in the unit box, its weight a little left of centre so that it looks
// centred in a circle.
Shape PlayShape() { return Shape::Polygon({{-0.34f, 0.42f}, {-0.34f, -0.42f}, {0.42f, 0}}); }

void RowNameAndScore(GameObject& root) {
  Scene& scene = root.scene();
  Text& name = AddText(scene, root, "Name", "", 54, kInk);
  Span(name, 0.17f, 0.64f);
  name.alignment = TextAnchor::MiddleLeft;
  Text& score = AddText(scene, root, "Score", "", 60, kInk);
  Span(score, 0.64f, 0.865f);
  score.alignment = TextAnchor::MiddleRight;
  score.bold = true;
  // Watching the row's run: shown by the board only where there is a run to watch.
  GameObject& play = scene.CreateObject("PlayButton", &root);
  Centre(play.AddComponent<Image>(kBackground, Shape::Circle()), {0.935f, 0.5f}, {84, 84});
  play.AddComponent<Button>();
  GameObject& mark = scene.CreateObject("Mark", &play);
  Centre(mark.AddComponent<Image>(kLight, PlayShape()), {0.54f, 0.5f}, {40, 40});
  play.setActive(false);
}

void BuildMedalRow(GameObject& root) {
  Scene& scene = root.scene();
  RowBase(root);
  // The board puts the medal's colour on this image; the gloss and the star over it are white
  // and see-through, so every medal colour shows through them.
  GameObject& medal = scene.CreateObject("Medal", &root);
  Centre(medal.AddComponent<Image>(kGold, Shape::Circle()), {0.085f, 0.5f}, {92, 92});
  GameObject& gloss = scene.CreateObject("Gloss", &medal);
  auto& inner = gloss.AddComponent<Image>(Color{1, 1, 1, 0.28f}, Shape::Circle());
  Centre(inner, {0.5f, 0.5f}, {66, 66});
  GameObject& star = scene.CreateObject("Star", &medal);
  Centre(star.AddComponent<Image>(Color{1, 1, 1, 0.92f}, StarShape()), {0.5f, 0.52f}, {50, 50});
  RowNameAndScore(root);
}

void BuildNumberRow(GameObject& root) {
  Scene& scene = root.scene();
  RowBase(root);
  Text& rank = AddText(scene, root, "Rank", "", 50, kInk);
  Centre(rank, {0.085f, 0.5f}, {150, 90});
  rank.bold = true;
  rank.gameObject().AddComponent<TextLocalizer>();
  RowNameAndScore(root);
}

GameObject& Card(Scene& scene, GameObject& parent, const char* name, Vec2 anchor, Vec2 size) {
  GameObject& o = scene.CreateObject(name, &parent);
  Centre(o.AddComponent<Image>(Color{1, 1, 1, 0.12f}, Shape::Rounded(0.12f)), anchor, size);
  return o;
}

}  // namespace

Shape StarShape() {
  std::vector<Vec2> points;
  for (int i = 0; i < 10; ++i) {
    const float angle = std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
    const float radius = i % 2 == 0 ? 0.5f : 0.21f;
    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return Shape::Polygon(std::move(points));
}

void RegisterRankingTemplates(Engine& engine) {
  engine.RegisterTemplate({"RankContentPanel1_3", BuildMedalRow});
  engine.RegisterTemplate({"RankContentPanel4_100", BuildNumberRow});
}

void BuildRankingScene(Scene& scene) {
  // An installation may open the board before it has played: the first play's wipe comes first
  // here too, so that the registration the board makes is never wiped afterwards.
  scene.CreateObject("SaveDataInitializer").AddComponent<SaveDataInitializer>();
  GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<Image>(kBackground).Stretch();

  GameObject& managerObject = scene.CreateObject("RankingManager");
  auto& manager = managerObject.AddComponent<RankingManager>();
  auto& changer = managerObject.AddComponent<SceneChanger>();
  managerObject.AddComponent<EscapeBack>().sceneChanger = Ref<SceneChanger>(&changer);

  Text& title = Label(scene, canvas, "Title", "ランキング", "Ranking", 110);
  Centre(title, {0.5f, 0.945f}, {640, 160});
  title.bold = true;

  Button& back = RoundedButton(scene, canvas, "BackButton", {0, 1}, {230, 110}, Color{1, 1, 1, 0.18f});
  back.gameObject().GetComponent<Image>()->Place({0, 1}, {230, 110}, {36, -52});
  Text& backText = Label(scene, back.gameObject(), "BackText", "もどる", "Back", 48);
  backText.Stretch();
  backText.sizeDelta = kButtonTextInset;
  backText.bold = true;
  back.onClick.Add(&changer, "ChangeScene", [&changer] { changer.ChangeScene("Game"); });

  // The player's own standing: rank with the line under it, and best score.
  GameObject& mine = Card(scene, canvas, "MyRankCard", {0.5f, 0.80f}, {980, 270});
  Centre(Label(scene, mine, "YourRankCaption", "あなたの順位", "Your rank", 44), {0.27f, 0.82f}, {460, 70});
  Text& rank = Label(scene, mine, "YourRank", "…", "…", 112);
  Centre(rank, {0.27f, 0.48f}, {460, 130});
  rank.bold = true;
  Text& next = AddText(scene, mine, "NextRank", "", 38, Color{1.0f, 0.86f, 0.45f, 1});
  Centre(next, {0.27f, 0.14f}, {470, 60});
  Centre(Label(scene, mine, "YourScoreCaption", "ベスト", "Best", 44), {0.75f, 0.82f}, {420, 70});
  Text& best = AddText(scene, mine, "YourScore", "…", 112, kLight);
  Centre(best, {0.75f, 0.48f}, {420, 130});
  best.bold = true;
  manager.YourRank = Ref<Text>(&rank);
  manager.YourScore = Ref<Text>(&best);
  manager.NextRank = Ref<Text>(&next);

  // The name on the board: typed here, confirmed by the button or by ending the edit.
  GameObject& fieldObject = scene.CreateObject("NameField", &canvas);
  Centre(fieldObject.AddComponent<Image>(kLight, Shape::Rounded(0.3f)), {0.385f, 0.665f}, {690, 110});
  auto& field = fieldObject.AddComponent<InputField>();
  field.characterLimit = kNameLimit;
  Text& typed = AddText(scene, fieldObject, "Text", "", 54, kInk);
  Span(typed, 0.05f, 0.95f);
  typed.alignment = TextAnchor::MiddleLeft;
  Text& hint = Label(scene, fieldObject, "Placeholder", "名前を入力", "Your name", 50, Color{0.55f, 0.55f, 0.6f, 1});
  Span(hint, 0.05f, 0.95f);
  hint.alignment = TextAnchor::MiddleLeft;
  field.textComponent = Ref<Text>(&typed);
  field.placeholder = Ref<Text>(&hint);
  manager.inputfield = Ref<InputField>(&field);
  // While a rename waits for the board: in the gap between the field and "Send my score".
  Text& owed = AddText(scene, canvas, "NameNote", "", 32, Color{1.0f, 0.86f, 0.45f, 1});
  Centre(owed, {0.5f, 0.627f}, {1000, 40});
  owed.gameObject().setActive(false);
  manager.NameNote = Ref<Text>(&owed);

  Button& confirm = RoundedButton(scene, canvas, "ChangeNameButton", {0.855f, 0.665f}, {240, 110}, kGold);
  Text& confirmText = Label(scene, confirm.gameObject(), "ChangeNameText", "名前を変更", "Rename", 44, kInk);
  confirmText.Stretch();
  confirmText.sizeDelta = kButtonTextInset;
  confirmText.bold = true;
  confirm.onClick.Add(&manager, "ChangeName", [&manager] { manager.ChangeName(); });
  field.onEndEdit.Add(&manager, "ChangeName", [&manager] { manager.ChangeName(); });

  Button& join = RoundedButton(scene, canvas, "RegisterButton", {0.5f, 0.588f}, {620, 100}, Color{0.42f, 0.80f, 0.56f, 1});
  Text& joinText = Label(scene, join.gameObject(), "RegisterText", "スコアを登録", "Send my score", 46, kInk);
  joinText.Stretch();
  joinText.sizeDelta = kButtonTextInset;
  joinText.bold = true;
  join.onClick.Add(&manager, "Push_RegisterButton", [&manager] { manager.Push_RegisterButton(); });

  // What became of "Send my score", under it across the card's width, once the board has answered
  // (the manager writes it in the player's language).
  Text& done = AddText(scene, canvas, "CompleteNameText", "", 40, RankingManager::kSentColor);
  Centre(done, {0.5f, 0.544f}, {1000, 60});
  done.gameObject().setActive(false);
  manager.CompleteNameText = Ref<GameObject>(&done.gameObject());

  // What became of a run asked to be watched, when it cannot be: over the board, for a moment.
  Text& note = AddText(scene, canvas, "WatchNote", "", 40, Color{1.0f, 0.86f, 0.45f, 1});
  Centre(note, {0.5f, 0.544f}, {1000, 60});
  note.gameObject().setActive(false);
  manager.WatchNote = Ref<Text>(&note);

  // Which board: every record of all time, or today's course's (pressable while it is known).
  const auto tab = [&](const char* name, const char* japanese, const char* english, float x, RankingManager::Board board) {
    Button& button = RoundedButton(scene, canvas, name, {x, 0.506f}, {470, 78}, Color{1, 1, 1, 0.18f});
    Text& text = Label(scene, button.gameObject(), "Text", japanese, english, 42);
    text.Stretch();
    text.sizeDelta = kButtonTextInset;
    text.bold = true;
    button.onClick.Add(&manager, name, [&manager, board] { manager.ShowTab(board); });
    return Ref<Image>(button.gameObject().GetComponent<Image>());
  };
  manager.AllTimeTab = tab("AllTimeTab", "全期間", "All time", 0.265f, RankingManager::Board::AllTime);
  manager.TodayTab = tab("TodayTab", "今日", "Today", 0.735f, RankingManager::Board::Today);

  // The board: Canvas/RankingPanel/Scroll View/Viewport/Content holds the rows.
  GameObject& panel = scene.CreateObject("RankingPanel", &canvas);
  Centre(panel.AddComponent<Widget>(), {0.5f, 0.262f}, {1000, 850});
  panel.GetComponent<Widget>()->raycastTarget = false;
  GameObject& frame = scene.CreateObject("Scroll View", &panel);
  frame.AddComponent<Image>(Color{1, 1, 1, 0.08f}, Shape::Rounded(0.04f)).Stretch();
  ScrollView& scroll = ScrollView::Create(scene, "Viewport", &frame);
  scroll.Stretch();
  scroll.sizeDelta = {-24, -24};
  if (GameObject* content = scroll.content.Get()) {
    auto* layout = content->GetComponent<VerticalLayout>();
    layout->spacing = 10;
    layout->paddingTop = layout->paddingBottom = 4;
  }
  // Over the list when it has no rows: an empty board, or one that cannot be reached.
  Text& empty = AddText(scene, panel, "BoardNote", "", 44, Color{1, 1, 1, 0.75f});
  Centre(empty, {0.5f, 0.86f}, {940, 70});
  empty.raycastTarget = false;
  empty.gameObject().setActive(false);
  manager.BoardNote = Ref<Text>(&empty);
  panel.setActive(false);

  manager.RankingPanel = Ref<GameObject>(&panel);
  manager.RankContentPanel1_3 = Engine::Current().FindTemplate("RankContentPanel1_3");
  manager.RankContentPanel4_100 = Engine::Current().FindTemplate("RankContentPanel4_100");
  manager.Rank1 = {Shape::Circle(), kGold};
  manager.Rank2 = {Shape::Circle(), kSilver};
  manager.Rank3 = {Shape::Circle(), kBronze};
}
