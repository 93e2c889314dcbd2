#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/ReviveManager.h"
#include "online/UIDailyButton.h"
#include "online/UIShareButton.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/services/PngEncoder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "presentation/ColorManager.h"
#include "scenes/Scenes.h"
#include "session/RunSession.h"
#include "sim/DrawOrder.h"
#include "ui/Blink.h"
#include "ui/FadeUI.h"
#include "ui/GameUI.h"
#include "ui/GameUICanvas.h"
#include "ui/Localization.h"
#include "ui/PauseButton.h"
#include "ui/SceneChanger.h"
#include "ui/ScoreLabels.h"
#include "ui/SettingsPanel.h"
#include "ui/UIReStart.h"
#include "ui/UIReviveButton.h"

using namespace platform;

namespace {


GameObject& MakeCanvas(Scene& scene, const char* name, int order, std::initializer_list<GameState> activate,
                       std::initializer_list<GameState> inactivate) {
  GameObject& o = scene.CreateObject(name);
  o.AddComponent<Canvas>().sortingOrder = order;
  auto& canvas = o.AddComponent<GameUICanvas>();
  canvas.ActivateStates = activate;
  canvas.InactivateStates = inactivate;
  return o;
}

// A label that shows a number, the same in every language, with a rim that keeps it readable.
Text& NumberLabel(Scene& scene, GameObject& parent, const char* name, const char* initial, float size, Vec2 anchor,
                  Vec2 box, float outline) {
  GameObject& o = scene.CreateObject(name, &parent);
  auto& text = o.AddComponent<Text>(initial, size);
  text.Place(anchor, box);
  text.outline = outline;
  text.outlineColor = {0, 0, 0, 0.45f};
  return text;
}

// A label authored in Japanese with its English form.
Text& Label(Scene& scene, GameObject& parent, const char* name, const char* japanese, const char* english, float size,
            Vec2 anchor, Vec2 box) {
  Text& text = NumberLabel(scene, parent, name, japanese, size, anchor, box, std::max(5.0f, size * 0.07f));
  text.gameObject().AddComponent<TextLocalizer>().EnglishText = english;
  return text;
}

// A bold, breathing caption that asks for a tap.
Text& TapCaption(Scene& scene, GameObject& parent, const char* name, const char* japanese, const char* english,
                 float size, Vec2 anchor, Vec2 box) {
  Text& text = Label(scene, parent, name, japanese, english, size, anchor, box);
  text.bold = true;
  text.gameObject().AddComponent<Blink>();
  return text;
}

// A veil over the whole view in the scheme's opposite colour, `alpha` of it showing.
void Veil(GameObject& o, float alpha, ColorManager& colors) {
  auto& veil = o.AddComponent<Image>(Color{0, 0, 0, 1});
  veil.Stretch();
  veil.tint.a = alpha;
  colors.UIImagesAntiColor.emplace_back(&veil);
}

// The settings gear: a translucent disc like the pause button's, in the lower left above the share
// control. Not in a top corner: the course's first walls come into view there on the title, and
// the first-play card covers the band below them. Its press opens the settings panel.
// The settings' gear, white on clear, drawn once: eight teeth (four bars through the middle, 45
// degrees apart) around a disc with a hole, its edges smoothed by 4 x 4 samples a pixel.
Shape GearPicture() {
  static const std::shared_ptr<const std::string> png = [] {
    constexpr int kSize = 128, kSamples = 4;
    constexpr float kHalfLength = 0.5f, kHalfWidth = 0.12f, kBody = 35.0f / 92, kHole = 14.0f / 92;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4, 255);
    const auto inside = [&](float x, float y) {
      const float r = std::sqrt(x * x + y * y);
      if (r < kHole) return false;
      if (r <= kBody) return true;
      for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * 45.0f * kDeg2Rad;
        const float along = x * std::cos(a) + y * std::sin(a), across = -x * std::sin(a) + y * std::cos(a);
        if (std::abs(along) <= kHalfLength && std::abs(across) <= kHalfWidth) return true;
      }
      return false;
    };
    for (int py = 0; py < kSize; ++py) {
      for (int px = 0; px < kSize; ++px) {
        int covered = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            const float x = (px + (sx + 0.5f) / kSamples) / kSize - 0.5f;
            const float y = 0.5f - (py + (sy + 0.5f) / kSamples) / kSize;
            covered += inside(x, y);
          }
        }
        rgba[(static_cast<std::size_t>(py) * kSize + px) * 4 + 3] =
            static_cast<std::uint8_t>(covered * 255 / (kSamples * kSamples));
      }
    }
    return std::make_shared<const std::string>(platform::EncodePng(kSize, kSize, rgba));
  }();
  return Shape::EncodedPicture("settings-gear", png);
}

void BuildGear(Scene& scene, GameObject& parent, ColorManager& colors) {
  GameObject& o = scene.CreateObject("SettingsButton", &parent);
  auto& disc = o.AddComponent<Image>(Color{0, 0, 0, 1}, Shape::Circle());
  disc.Place({0, 0}, {150, 150}, {72, 260});
  disc.tint.a = 0.3f;
  colors.UIImagesAntiColor.emplace_back(&disc);
  auto& button = o.AddComponent<Button>();
  button.pressedTint = {0.8f, 0.8f, 0.8f, 1.8f};
  button.onClick.Add(&button, "OpenSettings", [] {
    if (SettingsPanel* panel = SettingsPanel::Instance()) panel->Open();
  });
  // One picture, not overlapping pieces: a fading title fades it as one, where its teeth would
  // show through its body at every alpha between.
  auto& gear = scene.CreateObject("Gear", &o).AddComponent<Image>(Color{1, 1, 1, 1}, GearPicture());
  gear.Place({0.5f, 0.5f}, {92, 92});
  colors.UIImages.emplace_back(&gear);
}

// The settings panel, on a canvas of its own above every other; shown by its gears.
void BuildSettings(Scene& scene) {
  GameObject& root = scene.CreateObject("SettingsCanvas");
  root.setTag("SettingsPanel");
  root.AddComponent<Canvas>().sortingOrder = draw_order::kSettingsCanvas;
  auto& panel = root.AddComponent<SettingsPanel>();

  GameObject& content = scene.CreateObject("SettingsContent", &root);
  content.AddComponent<Widget>().Stretch();
  content.GetComponent<Widget>()->raycastTarget = false;
  panel.content = Ref<GameObject>(&content);

  // Over the whole view it takes every press, so none reaches the game; outside the card it closes.
  GameObject& veil = scene.CreateObject("SettingsVeil", &content);
  veil.AddComponent<Image>(Color{0.02f, 0.03f, 0.08f, 0.62f}).Stretch();
  auto& veilButton = veil.AddComponent<Button>();
  veilButton.pressedTint = {1, 1, 1, 1};
  veilButton.onClick.Add(&panel, "Close", [&panel] { panel.Close(); });

  using Toggle = platform::Settings::Toggle;
  struct RowEntry {
    const char* name;
    SettingsPanel::RowKind kind;
    Toggle toggle;
    Wording label;
  };
  const RowEntry entries[] = {
      {"SoundEffects", SettingsPanel::RowKind::Toggle, Toggle::SoundEffects, {"効果音", "Sound effects"}},
      {"Music", SettingsPanel::RowKind::Toggle, Toggle::Music, {"音楽", "Music"}},
      {"Vibration", SettingsPanel::RowKind::Toggle, Toggle::Vibration, {"振動", "Vibration"}},
      {"ReducedMotion", SettingsPanel::RowKind::Toggle, Toggle::ReducedMotion, {"動きを減らす", "Reduced motion"}},
      {"Language", SettingsPanel::RowKind::Language, {}, {"言語", "Language"}},
      {"FullScreen", SettingsPanel::RowKind::Toggle, Toggle::FullScreen, {"フルスクリーン", "Full screen"}},
      {"HighContrast", SettingsPanel::RowKind::Toggle, Toggle::HighContrast, {"ハイコントラスト", "High contrast"}},
      {"Ghosts", SettingsPanel::RowKind::Toggle, Toggle::Ghosts, {"ゴースト", "Ghosts"}},
      {"Close", SettingsPanel::RowKind::Close, {}, {"閉じる", "Close"}},
  };
  constexpr float kRowHeight = 136, kRowGap = 18, kTop = 190, kBottom = 130;
  const float cardHeight = kTop + static_cast<float>(std::size(entries)) * (kRowHeight + kRowGap) + kBottom;

  GameObject& card = scene.CreateObject("SettingsCard", &content);
  auto& cardImage = card.AddComponent<Image>(Color{0.08f, 0.12f, 0.25f, 1}, Shape::Rounded(0.06f));
  cardImage.Place({0.5f, 0.5f}, {960, cardHeight});
  cardImage.raycastTarget = true;  // a press between the rows stays on the card

  GameObject& titleObject = scene.CreateObject("SettingsTitle", &card);
  auto& title = titleObject.AddComponent<Text>("", 96);
  title.Place({0.5f, 1}, {860, 150}, {0, -30});
  title.bold = true;
  panel.title = Ref<Text>(&title);

  for (std::size_t i = 0; i < std::size(entries); ++i) {
    const RowEntry& entry = entries[i];
    const bool close = entry.kind == SettingsPanel::RowKind::Close;
    GameObject& row = scene.CreateObject(entry.name, &card);
    auto& back = row.AddComponent<Image>(Color{1, 1, 1, 0.08f}, Shape::Rounded(0.3f));
    const float y = -kTop - static_cast<float>(i) * (kRowHeight + kRowGap) - kRowHeight * 0.5f;
    back.Place({0.5f, 1}, {close ? 520.0f : 860.0f, kRowHeight}, {0, y});
    back.pivot = {0.5f, 0.5f};
    auto& button = row.AddComponent<Button>();
    button.onClick.Add(&panel, "Activate", [&panel, i] { panel.Activate(i); });

    SettingsPanel::Row r;
    r.kind = entry.kind;
    r.toggle = entry.toggle;
    r.label = entry.label;
    r.button = Ref<Button>(&button);
    r.back = Ref<Image>(&back);
    GameObject& labelObject = scene.CreateObject("Label", &row);
    auto& label = labelObject.AddComponent<Text>("", close ? 62.0f : 58.0f);
    if (close) {
      label.Stretch();
      label.bold = true;
      label.color = {0.2f, 0.2f, 0.25f, 1};
    } else {
      label.Place({0, 0.5f}, {560, 110}, {44, 0});
      label.alignment = TextAnchor::MiddleLeft;
    }
    r.text = Ref<Text>(&label);
    if (entry.kind == SettingsPanel::RowKind::Toggle) {
      GameObject& track = scene.CreateObject("Switch", &row);
      auto& trackImage = track.AddComponent<Image>(Color{1, 1, 1, 1}, Shape::Rounded(0.5f));
      trackImage.Place({1, 0.5f}, {150, 80}, {-44, 0});
      GameObject& knob = scene.CreateObject("Knob", &track);
      auto& knobImage = knob.AddComponent<Image>(Color{1, 1, 1, 1}, Shape::Circle());
      knobImage.Place({0.74f, 0.5f}, {64, 64});
      r.track = Ref<Image>(&trackImage);
      r.knob = Ref<Image>(&knobImage);
    } else if (entry.kind == SettingsPanel::RowKind::Language) {
      GameObject& valueObject = scene.CreateObject("Value", &row);
      auto& value = valueObject.AddComponent<Text>("", 54, Color{1.0f, 0.88f, 0.5f, 1});
      value.Place({1, 0.5f}, {400, 110}, {-44, 0});
      value.alignment = TextAnchor::MiddleRight;
      r.value = Ref<Text>(&value);
    }
    panel.rows.push_back(r);
  }

  GameObject& hintObject = scene.CreateObject("SettingsHint", &card);
  auto& hint = hintObject.AddComponent<Text>("", 38, Color{0.75f, 0.8f, 0.92f, 1});
  hint.Place({0.5f, 0}, {900, 80}, {0, 40});
  panel.hint = Ref<Text>(&hint);
}

// A panel object over the whole canvas that lets presses through to what lies below.
GameObject& Panel(Scene& scene, GameObject& canvas, const char* name) {
  GameObject& panel = scene.CreateObject(name, &canvas);
  Widget& area = panel.AddComponent<Widget>();
  area.Stretch();
  area.raycastTarget = false;
  return panel;
}

// A wide rounded button with a caption; its press is bound by the caller.
Button& MakeButton(Scene& scene, GameObject& parent, const char* name, Vec2 anchor, Vec2 size, Color color) {
  GameObject& o = scene.CreateObject(name, &parent);
  auto& image = o.AddComponent<Image>(color, Shape::Rounded(0.5f));
  image.Place(anchor, size);
  return o.AddComponent<Button>();
}

// The same, centred on its anchor wherever that is: buttons side by side, each over its column,
// stand apart by their anchors alone.
Button& MakeCentredButton(Scene& scene, GameObject& parent, const char* name, Vec2 anchor, Vec2 size, Color color) {
  Button& button = MakeButton(scene, parent, name, anchor, size, color);
  button.GetComponent<Image>()->pivot = {0.5f, 0.5f};
  return button;
}

// The share control, the same on the title and the result screen: a pill in the lower left (the
// lower right is left for the ranking) with the usual three-node glyph and a caption.
UIShareButton& MakeShareButton(Scene& scene, GameObject& parent, Color color, Color ink) {
  // Centred on its anchor, as the ranking button is on the mirrored one, so the two stand apart.
  Button& button = MakeCentredButton(scene, parent, "ShareButton", {0.27f, 0.085f}, {440, 130}, color);
  GameObject& o = button.gameObject();
  auto& share = o.AddComponent<UIShareButton>();
  share.storePageLink = StorePageLinkSetting();
  GameObject& glyph = scene.CreateObject("ShareGlyph", &o);
  Widget& glyphBox = glyph.AddComponent<Widget>();
  glyphBox.Place({0.2f, 0.5f}, {86, 86});
  glyphBox.raycastTarget = false;
  const Vec2 nodes[3] = {{0.3f, -0.33f}, {-0.3f, 0}, {0.3f, 0.33f}};
  for (int i : {0, 2}) {
    // A bar from the middle node out to an end one, as a thin quad in the glyph's unit box.
    const Vec2 a = nodes[1], b = nodes[i];
    const Vec2 d = b - a;
    const Vec2 n = Vec2{-d.y, d.x} * (0.045f / d.Length());
    GameObject& bar = scene.CreateObject("ShareBar", &glyph);
    bar.AddComponent<Image>(ink, Shape::Polygon({a - n, b - n, b + n, a + n})).Stretch();
  }
  for (const Vec2& at : nodes) {
    GameObject& node = scene.CreateObject("ShareNode", &glyph);
    node.AddComponent<Image>(ink, Shape::Circle()).Place({0.5f + at.x, 0.5f + at.y}, {27, 27});
  }
  Text& caption = Label(scene, o, "ShareText", "シェア", "Share", 60, {0.6f, 0.5f}, {280, 110});
  caption.bold = true;
  caption.color = ink;
  caption.outline = 0;
  return share;
}


// Opens the ranking board, in the lower right beside the share control and in its style. A
// button: its press never reaches the input surface, so it neither flaps nor starts a run.
Button& MakeRankingButton(Scene& scene, GameObject& parent, SceneChanger& changer, Color color, Color ink) {
  Button& button = MakeCentredButton(scene, parent, "RankingButton", {0.73f, 0.085f}, {440, 130}, color);
  GameObject& o = button.gameObject();
  // A medal for a glyph: a gold disc with a white star.
  GameObject& medal = scene.CreateObject("RankingGlyph", &o);
  auto& disc = medal.AddComponent<Image>(Color{1.0f, 0.74f, 0.14f, 1}, Shape::Circle());
  disc.Place({0.17f, 0.5f}, {76, 76});
  disc.pivot = {0.5f, 0.5f};
  GameObject& star = scene.CreateObject("RankingStar", &medal);
  star.AddComponent<Image>(Color{1, 1, 1, 0.95f}, StarShape()).Place({0.5f, 0.52f}, {44, 44});
  Text& caption = Label(scene, o, "RankingText", "ランキング", "Ranking", 56, {0.6f, 0.5f}, {270, 110});
  caption.pivot = {0.5f, 0.5f};
  caption.bold = true;
  caption.color = ink;
  caption.outline = 0;
  button.onClick.Add(&changer, "ChangeScene", [&changer] { changer.ChangeScene("Ranking"); });
  return button;
}

// Today's course: a pill with its caption, and on the title a line under it with the day and the
// time it has left (or why it cannot be played). Its caption and line follow the language as it
// changes, so they are set by the component rather than a localizer.
UIDailyButton& MakeDailyButton(Scene& scene, GameObject& parent, Vec2 anchor, Vec2 size, float fontSize,
                               ColorManager& colors, bool withStatus) {
  Button& button = MakeCentredButton(scene, parent, "DailyButton", anchor, size, {1, 1, 1, 0.85f});
  GameObject& o = button.gameObject();
  auto& daily = o.AddComponent<UIDailyButton>();
  daily.button = Ref<Button>(&button);
  daily.face = Ref<Image>(o.GetComponent<Image>());
  Text& caption = NumberLabel(scene, o, "DailyText", "", fontSize, {0.5f, 0.5f}, {size.x - 40, size.y - 10}, 0);
  caption.pivot = {0.5f, 0.5f};
  caption.bold = true;
  caption.color = {0.2f, 0.2f, 0.25f, 1};
  daily.caption = Ref<Text>(&caption);
  if (withStatus) {
    Text& status = NumberLabel(scene, parent, "DailyStatus", "", 42, {anchor.x, anchor.y - 0.052f}, {900, 70}, 4);
    status.pivot = {0.5f, 0.5f};
    colors.UITexts.emplace_back(&status);
    daily.status = Ref<Text>(&status);
  }
  button.onClick.Add(&daily, "Press", [&daily] { daily.Press(); });
  return daily;
}

void BuildTitle(Scene& scene, ColorManager& colors, SceneChanger& changer) {
  GameObject& canvas = MakeCanvas(scene, "TitleCanvas", draw_order::kTitleCanvas, {GameState::Start}, {GameState::Play});
  GameObject& panel = Panel(scene, canvas, "TitlePanel");
  auto& fade = panel.AddComponent<FadeUI>();
  fade.FadeInTime = 0.3f;
  fade.FadeOutTime = 0.35f;
  fade.controlsAnswerWhileLeaving = false;

  Text& name = Label(scene, panel, "TitleName", "Plimbo", "Plimbo", 230, {0.5f, 0.75f}, {1000, 320});
  name.bold = true;
  name.outline = 12;
  Text& caption = TapCaption(scene, panel, "TapToStart", "タップしてスタート", "Tap to start", 78, {0.5f, 0.47f}, {1000, 140});
  colors.UITexts.emplace_back(&name);
  colors.UITexts.emplace_back(&caption);

  // What there is to beat, before the run: the best and the run before this one, in the band
  // between the name and the caption, so the corners and the lower half stay free for buttons.
  Text& bestCaption = Label(scene, panel, "BestCaption", "ベスト", "Best", 50, {0.32f, 0.615f}, {400, 70});
  Text& best = NumberLabel(scene, panel, "HighScore", "0", 84, {0.32f, 0.575f}, {420, 100}, 7);
  best.bold = true;
  best.gameObject().AddComponent<UIHighScore>();
  Text& last = NumberLabel(scene, panel, "PreviousScore", "", 60, {0.68f, 0.59f}, {460, 100}, 5);
  last.gameObject().AddComponent<UIPreviousScore>();
  // Centred on their anchors: a pivot pinned at the anchor fraction would pull both columns
  // towards the middle, where a long best runs into the last score.
  for (Text* t : {&bestCaption, &best, &last}) {
    t->pivot.x = 0.5f;
    colors.UITexts.emplace_back(t);
  }

  // This very screen, with the best score.
  UIShareButton& share = MakeShareButton(scene, panel, {1, 1, 1, 0.85f}, {0.2f, 0.2f, 0.25f, 1});
  share.gameObject().GetComponent<Button>()->onClick.Add(&share, "ShareThisScreen", [&share] { share.ShareThisScreen(); });

  MakeRankingButton(scene, panel, changer, {1, 1, 1, 0.85f}, {0.2f, 0.2f, 0.25f, 1});
  MakeDailyButton(scene, panel, {0.5f, 0.232f}, {620, 124}, 58, colors, true);
  BuildGear(scene, panel, colors);
}

void BuildPauseButton(Scene& scene, ColorManager& colors) {
  GameObject& canvas = MakeCanvas(scene, "PlayCanvas", draw_order::kPlayCanvas, {GameState::Play},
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
  button.onClick.Add(&pause, "Pause", [] { PauseButton::PauseIfPlaying(); });
  colors.UIImagesAntiColor.emplace_back(&disc);
  for (float x : {-21.0f, 21.0f}) {
    GameObject& bar = scene.CreateObject("PauseBar", &o);
    auto& image = bar.AddComponent<Image>(Color{1, 1, 1, 1}, Shape::Rounded(0.35f));
    image.Place({0.5f, 0.5f}, {24, 70}, {x, 0});
    colors.UIImages.emplace_back(&image);
  }
}

void BuildPausePanel(Scene& scene, ColorManager& colors) {
  GameObject& canvas = MakeCanvas(scene, "PauseCanvas", draw_order::kPauseCanvas, {GameState::Pause},
                                  {GameState::Start, GameState::Play, GameState::GameOver, GameState::Revive});
  GameObject& panel = scene.CreateObject("UIPause", &canvas);
  // The veil takes no press, so the tap that resumes lands on the input surface.
  Veil(panel, 0.5f, colors);
  panel.AddComponent<UIPause>();

  Text& title = Label(scene, panel, "PauseTitle", "ポーズ中", "Paused", 130, {0.5f, 0.7f}, {1000, 200});
  title.bold = true;
  Text& resume = TapCaption(scene, panel, "TapToResume", "タップで再開", "Tap to resume", 72, {0.5f, 0.615f}, {1000, 130});
  colors.UITexts.emplace_back(&title);
  colors.UITexts.emplace_back(&resume);
  BuildGear(scene, panel, colors);
}

void BuildLiveScore(Scene& scene, ColorManager& colors) {
  GameObject& canvas = MakeCanvas(scene, "ScoreCanvas", draw_order::kScoreCanvas, {GameState::Play, GameState::Revive},
                                  {GameState::Start, GameState::GameOver});
  Text& text = NumberLabel(scene, canvas, "UIScore", "0", 150, {}, {}, 10);
  PlaceLiveScore(text);
  text.bold = true;
  text.gameObject().AddComponent<GameUI>();
  text.gameObject().AddComponent<UIScore>();
  colors.UITexts.emplace_back(&text);
}

// While a revived player hangs in the air: the next tap plays on.
void BuildReviveCaption(Scene& scene, ColorManager& colors) {
  GameObject& canvas = MakeCanvas(scene, "ReviveCanvas", draw_order::kPlayCanvas, {GameState::Revive},
                                  {GameState::Start, GameState::Play, GameState::GameOver, GameState::Pause});
  GameObject& panel = Panel(scene, canvas, "RevivePanel");
  panel.AddComponent<GameUI>();
  Text& title = Label(scene, panel, "Revived", "復活!", "Revived!", 120, {0.5f, 0.68f}, {1000, 180});
  title.bold = true;
  Text& tap = TapCaption(scene, panel, "TapToContinue", "タップで再開", "Tap to continue", 72, {0.5f, 0.6f}, {1000, 130});
  colors.UITexts.emplace_back(&title);
  colors.UITexts.emplace_back(&tap);
}

// The result screen: what the run scored, and the two ways on.
GameObject* BuildResult(Scene& scene, ColorManager& colors, RunSession* session, SceneChanger* changer) {
  GameObject& canvas = MakeCanvas(scene, "ResultCanvas", draw_order::kResultCanvas, {GameState::GameOver},
                                  {GameState::Start, GameState::Play, GameState::Revive});

  GameObject& veil = scene.CreateObject("ResultVeil", &canvas);
  Veil(veil, 0.35f, colors);
  veil.AddComponent<GameUI>();

  // The caption the game-over handling shows at once.
  GameObject& caption = Panel(scene, canvas, "GameOverText");
  caption.AddComponent<GameUI>();
  // The caption and the scores on a card of the background's own colour, opaque: the obstacles
  // that keep moving behind the result screen never cross its texts, which keep the scheme's
  // contrast (4.5:1, or their rim) whatever passes.
  GameObject& card = scene.CreateObject("ResultCard", &caption);
  auto& cardImage = card.AddComponent<Image>(Color{1, 1, 1, 1}, Shape::Rounded(0.08f));
  // From under the best score (clear of the revive offer) to above the caption.
  cardImage.Place({0.5f, 0.5f}, {1010, 880}, {0, 0.6935f * kCanvasHeight - 0.5f * kCanvasHeight});
  cardImage.raycastTarget = false;
  colors.UIImagesBackColor.emplace_back(&cardImage);
  Text& title = Label(scene, caption, "Title", "ゲームオーバー", "Game Over", 140, {0.5f, 0.85f}, {1000, 200});
  title.bold = true;

  // The scores, on a panel of their own that the canvas brings up after the best score is stored.
  GameObject& scores = Panel(scene, canvas, "ResultScores");
  scores.AddComponent<GameUI>();
  Text& scoreCaption = Label(scene, scores, "ScoreCaption", "スコア", "Score", 60, {0.5f, 0.76f}, {800, 90});
  Text& score = NumberLabel(scene, scores, "Score", "0", 260, {0.5f, 0.675f}, {900, 300}, 14);
  score.bold = true;
  score.gameObject().AddComponent<UIScore>();
  // No previous score here: it was stored a moment ago, so it would only repeat this run's.
  Text& bestCaption = Label(scene, scores, "BestCaption", "ベスト", "Best", 56, {0.5f, 0.55f}, {400, 80});
  Text& best = NumberLabel(scene, scores, "HighScore", "0", 96, {0.5f, 0.505f}, {420, 120}, 8);
  best.bold = true;
  best.gameObject().AddComponent<UIHighScore>();
  for (Text* t : {&title, &scoreCaption, &score, &bestCaption, &best}) colors.UITexts.emplace_back(t);
  session->BestCaption = Ref<Text>(&bestCaption);

  // The revive offer: a video for a second chance, counting down.
  Button& reviveButton = MakeButton(scene, canvas, "ReviveButton", {0.5f, 0.39f}, {860, 190}, {1.0f, 0.78f, 0.22f, 1});
  auto& reviveUI = reviveButton.gameObject().AddComponent<UIReviveButton>();
  reviveUI.FadeInTime = 0.4f;
  reviveUI.FadeOutTime = 1;
  reviveUI.reviveManager = session->reviveManager;
  Text& reviveText = Label(scene, reviveButton.gameObject(), "ReviveText", "動画を見て復活", "Revive with a video", 54,
                           {0.4f, 0.5f}, {560, 150});
  reviveText.bold = true;
  GameObject& badge = scene.CreateObject("CountDownBadge", &reviveButton.gameObject());
  badge.AddComponent<Image>(Color{1, 1, 1, 0.9f}, Shape::Circle()).Place({0.92f, 0.5f}, {120, 120});
  GameObject& countObject = scene.CreateObject("CountDown", &badge);
  auto& count = countObject.AddComponent<Text>("5", 84, Color{0.55f, 0.32f, 0.02f, 1});
  count.Place({0.5f, 0.5f}, {120, 120});
  count.bold = true;
  reviveUI.countDownText = Ref<Text>(&count);
  reviveButton.onClick.Add(session, "Revive", [session] { session->Revive(); });

  // Play again: pressable a second after the screen comes up.
  Button& restart = MakeButton(scene, canvas, "ReloadButton", {0.5f, 0.24f}, {760, 190}, {1, 1, 1, 1});
  restart.shortcut = Key::Return;
  restart.secondShortcut = Key::R;
  auto& restartUI = restart.gameObject().AddComponent<UIReStart>();
  Text& restartText = Label(scene, restart.gameObject(), "RestartText", "もう一度あそぶ", "Play again", 72, {0.5f, 0.5f},
                            {700, 150});
  restartText.bold = true;
  restartText.color = {0.2f, 0.2f, 0.25f, 1};
  restartText.outline = 0;
  restartUI.RestartText = Ref<GameObject>(&restartText.gameObject());
  restart.onClick.Add(session, "OnRestart", [session] { session->OnRestart(); });

  // The picture of the run that just ended, with its score.
  UIShareButton& share = MakeShareButton(scene, canvas, {1, 1, 1, 0.92f}, {0.2f, 0.2f, 0.25f, 1});
  share.gameObject().AddComponent<GameUI>();
  share.gameObject().GetComponent<Button>()->onClick.Add(&share, "ShareBestShot", [&share] { share.ShareBestShot(); });

  // Pressable with the restart button, a second after the screen comes up, so that a tap meant for
  // the game at the moment of death does not open the board.
  Button& ranking = MakeRankingButton(scene, canvas, *changer, {1, 1, 1, 0.92f}, {0.2f, 0.2f, 0.25f, 1});
  auto& rankingUI = ranking.gameObject().AddComponent<UIReStart>();
  rankingUI.RestartText = Ref<GameObject>(ranking.gameObject().FindChild("RankingText"));

  // Today's course from here too, pressable with the restart button.
  // In the gap between Play again and the row of Share and Ranking, clear of both; beside Watch
  // replay, over Share, where the program can show replays.
  const auto& watch = platform::Engine::Current().services().watchReplay;
  UIDailyButton& daily = watch ? MakeDailyButton(scene, canvas, {0.27f, 0.155f}, {440, 84}, 44, colors, false)
                               : MakeDailyButton(scene, canvas, {0.5f, 0.155f}, {560, 84}, 44, colors, false);
  daily.startsDaily = true;
  daily.plainColor = {1, 1, 1, 0.92f};
  if (Image* face = daily.face.Get()) face->color = daily.plainColor;
  auto& dailyUI = daily.gameObject().AddComponent<UIReStart>();
  dailyUI.RestartText = Ref<GameObject>(daily.gameObject().FindChild("DailyText"));

  // Where the program can show replays: this session again, at its own pace, with a way out.
  if (watch) {
    // Centred on its anchor, as today's course is on the mirrored one.
    Button& replay = MakeCentredButton(scene, canvas, "ReplayButton", {0.73f, 0.155f}, {440, 84}, {1, 1, 1, 0.85f});
    auto& replayUI = replay.gameObject().AddComponent<UIReStart>();
    Text& replayText = Label(scene, replay.gameObject(), "ReplayText", "リプレイを見る", "Watch replay", 44,
                             {0.5f, 0.5f}, {410, 80});
    replayText.color = {0.2f, 0.2f, 0.25f, 1};
    replayText.outline = 0;
    replayUI.RestartText = Ref<GameObject>(&replayText.gameObject());
    replay.onClick.Add(&replay, "WatchReplay", [watch] { watch(); });
  }

  session->GameOverText = Ref<GameObject>(&caption);
  session->ReloadButton = Ref<GameObject>(&restart.gameObject());
  return &canvas;
}

// How to play, on a first play: shown while waiting for the first tap, gone with it.
void BuildTutorialCanvas(GameObject& root) {
  Scene& scene = root.scene();
  root.AddComponent<Canvas>().sortingOrder = draw_order::kTutorialCanvas;
  auto& canvas = root.AddComponent<GameUICanvas>();
  canvas.ActivateStates = {GameState::Start};
  canvas.InactivateStates = {GameState::Play};

  GameObject& card = scene.CreateObject("TutorialCard", &root);
  auto& back = card.AddComponent<Image>(Color{0.08f, 0.12f, 0.25f, 1}, Shape::Rounded(0.08f));
  // Opaque, so the title underneath does not show through the instructions.
  back.Place({0.5f, 0.6f}, {960, 1080});
  auto& fade = card.AddComponent<FadeUI>();
  fade.FadeInTime = 0.3f;
  fade.FadeOutTime = 0.3f;

  Text& title = Label(scene, card, "HowToPlay", "あそびかた", "How to play", 110, {0.5f, 0.9f}, {900, 160});
  title.bold = true;
  struct Row {
    const char* name;
    const char* ja;
    const char* en;
    float y;
  };
  // Every row, its pictogram and the caption are placed by their centres, so that a row's text
  // and its picture line up and the last row keeps clear of the caption below it.
  constexpr float kCardHeight = 1080;
  const auto centreAt = [](Widget& w, float x, float y, Vec2 size) {
    w.Place({x, 0.5f}, size, {0, (y - 0.5f) * kCardHeight});
  };
  const Row rows[] = {
      {"Flap", "タップで上へ羽ばたく", "Tap to flap upward", 0.70f},
      {"Line", "ラインを通ると +1", "Fly through a line: +1", 0.545f},
      {"Target", "的を通るとコンボボーナス", "Hit a target: combo bonus", 0.39f},
      {"Danger", "障害物と画面の下に注意", "Dodge obstacles, don't fall", 0.235f},
  };
  for (const Row& r : rows) {
    Text& t = Label(scene, card, r.name, r.ja, r.en, 58, {0.66f, r.y}, {640, 120});
    centreAt(t, 0.66f, r.y, {640, 120});
    t.alignment = TextAnchor::MiddleLeft;
  }
  // Pictograms beside the rows: a ball with an arrow, a dashed line, a bullseye, a block.
  auto icon = [&](const char* name, Shape shape, Color color, float y, Vec2 size) {
    GameObject& o = scene.CreateObject(name, &card);
    centreAt(o.AddComponent<Image>(color, std::move(shape)), 0.09f, y, size);
  };
  icon("BallIcon", Shape::Circle(), {1.0f, 0.8f, 0.22f, 1}, 0.69f, {90, 90});
  icon("ArrowIcon", Shape::Polygon({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}), {1, 1, 1, 1}, 0.765f, {50, 40});
  icon("LineIcon", Shape::Rounded(0.5f), {1, 1, 1, 0.9f}, 0.545f, {100, 14});
  icon("TargetIcon", Shape::Circle(), {1, 1, 1, 1}, 0.39f, {90, 90});
  icon("TargetCore", Shape::Circle(), {1.0f, 0.36f, 0.32f, 1}, 0.39f, {50, 50});
  icon("DangerIcon", Shape::Rounded(0.3f), {0.93f, 0.36f, 0.42f, 1}, 0.235f, {110, 44});
  Text& go = TapCaption(scene, card, "TapToStart", "タップしてスタート", "Tap to start", 72, {0.5f, 0.09f}, {900, 110});
  centreAt(go, 0.5f, 0.09f, {900, 110});
  go.color = {1.0f, 0.85f, 0.35f, 1};
}

}  // namespace

void RegisterUITemplates(Engine& engine) { engine.RegisterTemplate({"TutorialCanvas", BuildTutorialCanvas}); }

void ShowToViewer(Scene& scene, const std::string& player) {
  // Hidden before the canvases start: a panel hidden then is never brought up by its canvas.
  for (const char* name : {"TitleCanvas", "PlayCanvas", "PauseCanvas", "ResultCanvas"}) {
    GameObject* canvas = scene.Find(name);
    if (!canvas) continue;
    for (Button* button : canvas->GetComponentsInChildren<Button>(true)) button->gameObject().setActive(false);
  }
  // The run's end shows Play again itself, whatever its canvas does.
  if (GameObject* o = scene.Find("RunSession")) {
    if (auto* session = o->GetComponent<RunSession>()) session->ReloadButton = {};
  }
  GameObject* scores = scene.Find("ResultCanvas/ResultScores");
  if (!scores) return;
  // The best on the card would be the copies' (this very run), not the player's: in its place,
  // who played it.
  for (const char* name : {"BestCaption", "HighScore"}) {
    if (GameObject* o = scores->FindChild(name)) o->setActive(false);
  }
  if (player.empty()) return;
  GameObject* colorObject = scene.Find("ColorManager");
  auto* colors = colorObject ? colorObject->GetComponent<ColorManager>() : nullptr;
  Text& caption = Label(scene, *scores, "PlayerCaption", "プレイヤー", "Player", 56, {0.5f, 0.55f}, {400, 80});
  Text& name = NumberLabel(scene, *scores, "PlayerName", player.c_str(), 80, {0.5f, 0.505f}, {900, 110}, 7);
  name.bold = true;
  if (colors) {
    colors->UITexts.emplace_back(&caption);
    colors->UITexts.emplace_back(&name);
  }
}

ColorManager& BuildGameUI(Scene& scene, RunSession& session) {
  GameObject& colorObject = scene.CreateObject("ColorManager");
  auto& colors = colorObject.AddComponent<ColorManager>();
  auto& changer = scene.CreateObject("SceneChanger").AddComponent<SceneChanger>();
  BuildTitle(scene, colors, changer);
  BuildLiveScore(scene, colors);
  BuildPauseButton(scene, colors);
  BuildPausePanel(scene, colors);
  BuildReviveCaption(scene, colors);
  BuildResult(scene, colors, &session, &changer);
  BuildSettings(scene);
  scene.CreateObject("DesktopControls").AddComponent<DesktopControls>();
  return colors;
}
