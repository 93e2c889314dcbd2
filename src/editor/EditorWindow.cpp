// The stage editor's window: the stage at full height with its obstacles running as in play, a
// palette, the selected obstacle's fields, the proof across the stage, and play-testing.
//
// The view is drawn from the engine's own scene (the real gimmicks, their own looks and motion),
// moved from the world into the editor's stage panel at its zoom and scroll; everything else is
// drawn over it on the reference canvas.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>

#include "editor/EditorMain.h"
#include "editor/Handles.h"
#include "editor/Kinds.h"
#include "editor/Prover.h"
#include "editor/StageDocument.h"
#include "editor/StageFiles.h"
#include "gimmicks/StageGimmick.h"
#include "platform/Backend.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Widget.h"
#include "scenes/Scenes.h"
#include "stage/DecodeManager.h"
#include "stage/StageData.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using platform::CanvasRect;
using platform::Color;
using platform::DrawItem;
using platform::DrawList;
using platform::Vec2;

constexpr int kWidth = 720, kHeight = 1280;
// The stage panel on the reference canvas (1080 x 1920, y up).
constexpr CanvasRect kView{20, 230, 720, 1480};
constexpr float kPanelX = 760, kPanelW = 300;
// How near a handle a press must come to take it, and how big it is drawn (canvas units).
constexpr float kHandleGrab = 22, kHandleSize = 22;
constexpr int kNameField = -4;
// What a refusal is about when no field is: it is said under the stage panel's bottom edge.
constexpr int kNoField = -100;
// The smallest text on the canvas: 12 pixels in the window at its default size (720 x 1280, two
// thirds of the canvas).
constexpr float kSmallestText = 19;

const Color kInk{0.12f, 0.13f, 0.16f, 1}, kPaper{0.95f, 0.96f, 0.97f, 1}, kPanel{0.2f, 0.22f, 0.26f, 1};
const Color kAccent{0.2f, 0.55f, 0.95f, 1}, kBad{0.9f, 0.25f, 0.2f, 1}, kGood{0.2f, 0.7f, 0.35f, 1};
const Color kMuted{0.6f, 0.63f, 0.68f, 1}, kGrid{1, 1, 1, 0.08f}, kGridMajor{1, 1, 1, 0.2f};

// The editor's words in both languages.
const std::map<std::string, std::pair<const char*, const char*>>& Texts() {
  static const std::map<std::string, std::pair<const char*, const char*>> texts = {
      {"title", {"ステージエディター", "Stage editor"}},
      {"level", {"レベル", "Level"}},
      {"untitled", {"(名前なし)", "(untitled)"}},
      {"palette", {"障害物 (クリックして配置)", "Obstacles (click, then place)"}},
      {"fields", {"選択中の障害物", "Selected obstacle"}},
      {"none", {"クリックで選択、Shift+クリックで追加", "Click to select, Shift+click to add"}},
      {"many", {"個を選択中", "selected"}},
      {"undo", {"元に戻す", "Undo"}},
      {"redo", {"やり直す", "Redo"}},
      {"delete", {"削除", "Delete"}},
      {"duplicate", {"複製", "Duplicate"}},
      {"save", {"保存", "Save"}},
      {"play", {"遊ぶ (P)", "Play (P)"}},
      {"bot", {"ボット (B)", "Bot (B)"}},
      {"motion", {"動き: オン", "Motion: on"}},
      {"frozen", {"動き: 停止", "Motion: frozen"}},
      {"lang", {"English", "日本語"}},
      {"proving", {"検証中…", "Proving..."}},
      {"passable", {"通過可能", "Passable"}},
      {"impassable", {"通過不能: この高さですべての経路が失敗", "Impassable: every path fails at this height"}},
      {"proven", {"検証済み: 通過可能、ボットも全コースを登れます", "Proven: passable, and the bot climbs every course"}},
      {"botfails", {"ボットが登れない組み合わせ:", "The bot cannot climb:"}},
      {"unproven", {"検証されていません。それでも保存しますか?", "This stage is not proven. Save anyway?"}},
      {"yes", {"保存する", "Save"}},
      {"no", {"やめる", "Cancel"}},
      {"saved", {"保存しました", "Saved"}},
      {"zoom", {"ズーム", "Zoom"}},
      {"keys", {"Ctrl+Z 元に戻す  Ctrl+Shift+Z やり直す  Del 削除  Ctrl+D 複製  Ctrl+S 保存  M 動き  L 言語  H 高さを選んで遊ぶ  Shift+P/B その高さから  ホイール スクロール  Esc 終了 (保存するか確認します)",
                "Ctrl+Z undo  Ctrl+Shift+Z redo  Del delete  Ctrl+D duplicate  Ctrl+S save  M motion  L language  H play from a height  Shift+P/B from it again  wheel scroll  Esc leave (asks to save)"}},
      {"unsaved", {"保存していない変更があります。終了する前に保存しますか?", "There are unsaved changes. Save them before leaving?"}},
      {"discard", {"保存しない", "Discard"}},
      {"range", {"範囲", "range"}},
      {"fromhere", {"ここから (H)", "Height (H)"}},
      {"pick", {"クリックした高さから遊びます (Esc でやめる)", "Click a height to play from it (Esc: cancel)"}},
      {"start", {"開始", "start"}},
      {"name", {"名前", "name"}},
  };
  return texts;
}

struct Button {
  CanvasRect rect;
  std::string label;
  bool active = false;
};

// What lasts across the window's sessions: a play-test closes the window and opens it again.
struct EditorState {
  Document doc;
  bool japanese = false;
  bool motion = true;
  float zoom = 1;      // 1: the stage's full height fills the panel
  float scrollY = 0;   // the world y at the panel's bottom edge
  std::string armed;   // the kind a click places
  int focusField = -1;  // the field being typed into (-1: none; -2 x, -3 y, -4 the stage's name)
  std::string typed;
  std::string message;
  bool messageBad = false;
  int messageField = kNoField;  // the field the message refuses a value of
  bool confirmSave = false;
  bool confirmLeave = false;    // asked on leaving with unsaved changes: save, discard or stay
  bool pickingHeight = false;         // the next click in the stage plays from its height
  std::optional<float> startHeight;   // the height last played from; Shift+P and Shift+B start there
  enum class Leave { Quit, Play, Bot } leave = Leave::Quit;
  bool fromHeight = false;            // the run being left for starts at startHeight
};

class EditorSession {
 public:
  EditorSession(EditorState& st, Prover& prover, const EditorOptions& options, const Host& host)
      : st_(st), prover_(prover), options_(options), host_(host) {}

  // An unknown key gives an empty string rather than an error, so a misspelt key shows as a blank
  // label.
  const char* T(const std::string& key) const {
    const auto it = Texts().find(key);
    if (it == Texts().end()) return "";
    return st_.japanese ? it->second.first : it->second.second;
  }

  // Canvas units for one world unit. At zoom 1 the panel's 1480 units hold 20 world units, so one
  // is 74.
  float Scale() const { return kView.h / 20.0f * st_.zoom; }
  // World x 0 sits in the middle of the panel and scrollY at its bottom edge. At zoom 1 and scroll
  // 0, world (0, 10) lands on canvas (380, 970). ToWorld is the exact reverse, and the two have to
  // change together or presses miss what is drawn.
  Vec2 ToCanvas(Vec2 w) const { return {kView.x + kView.w * 0.5f + w.x * Scale(), kView.y + (w.y - st_.scrollY) * Scale()}; }
  Vec2 ToWorld(Vec2 c) const {
    return {(c.x - kView.x - kView.w * 0.5f) / Scale(), (c.y - kView.y) / Scale() + st_.scrollY};
  }

  // Replaces the whole group of obstacles instead of patching it, so the scene follows undo, redo
  // and moves alike. The revision is recorded even when decoding throws; otherwise the loop would
  // rebuild and report the same error every frame. The prover gets the same revision, which lets
  // its answers be matched to the stage later.
  void Rebuild(platform::Engine& engine) {
    if (group_) engine.scene().Remove(*group_);
    group_ = &engine.scene().CreateObject("EditedStage");
    try {
      DecodeManager::DecodeFromStageData(ToStageData(st_.doc.stage()), group_);
    } catch (const std::exception& e) {
      Say(e.what(), true);
    }
    built_ = st_.doc.revision();
    prover_.Submit(st_.doc.stage(), built_);
  }

  void Say(const std::string& text, bool bad, int field = kNoField) {
    st_.message = text;
    st_.messageBad = bad;
    st_.messageField = field;
  }

  // Closing the window, or Escape with nothing else to take back: with unsaved changes, the
  // question first. Whether the window is to stay open.
  bool AskLeave() {
    if (!st_.doc.dirty()) {
      Leave(EditorState::Leave::Quit);
      return false;
    }
    st_.confirmSave = false;
    st_.confirmLeave = true;
    return true;
  }

  // Input of one frame, from the engine's events and the key log.
  void HandlePointer(const platform::InputEvent& e) {
    // Event positions are fractions of the window and become canvas units here, the space in which
    // buttons and panel are laid out.
    const Vec2 c{e.position.x * platform::kCanvasWidth, e.position.y * platform::kCanvasHeight};
    pointer_ = c;
    shift_ = host_.shiftHeld && host_.shiftHeld();
    if (e.kind == platform::InputEvent::Kind::Wheel) {
      st_.scrollY = std::clamp(st_.scrollY + e.wheel * 1.0f, -2.0f, 22.0f - kView.h / Scale());
      return;
    }
    if (e.kind == platform::InputEvent::Kind::PointerMove) {
      // Moves only update the preview. The document changes once, on release, so a drag is a
      // single edit and not one for each pointer event.
      if (dragging_) dragTo_ = ToWorld(c);
      if (!handle_.empty()) handleTo_ = ToWorld(c);
      return;
    }
    if (e.kind == platform::InputEvent::Kind::PointerUp) {
      if (!handle_.empty()) {
        handleTo_ = ToWorld(c);
        // A press let go where it was is no drag: a field finer than a drag's step stays as typed.
        const bool moved = std::hypot(c.x - handleFrom_.x, c.y - handleFrom_.y) > 2;
        if (moved && st_.doc.selection().size() == 1) {
          // handle_ is cleared below whether or not the field accepted the value, so a refused
          // drag lets the handle go back to where the document puts it.
          Report(DragHandle(st_.doc, *st_.doc.selection().begin(), handle_, handleTo_));
        }
        handle_.clear();
      }
      if (dragging_) {
        // The total distance is rounded, not the resulting position: an obstacle at 1.25 dragged
        // by 0.52 moves by 0.5 to 1.75. A drag that rounds to zero both ways makes no edit.
        const Vec2 by{Snap(dragTo_.x - dragFrom_.x), Snap(dragTo_.y - dragFrom_.y)};
        if (by.x != 0 || by.y != 0) Report(st_.doc.MoveSelection(by));
        dragging_ = false;
      }
      return;
    }
    if (e.kind != platform::InputEvent::Kind::PointerDown) return;
    // Buttons are tried before the stage, in the order they were drawn, and the first hit ends the
    // press. They are those of the last composed frame, the one on screen when the press was made.
    for (const auto& [button, action] : buttons_) {
      if (button.rect.Contains(c)) {
        action();
        return;
      }
    }
    if (!kView.Contains(c)) return;
    const Vec2 w = ToWorld(c);
    // A press in the stage is offered in a fixed order: picking a height, placing the armed kind,
    // taking a handle, then selecting. An earlier mode uses up the press, so choosing a height
    // cannot also move an obstacle.
    if (st_.pickingHeight) {
      st_.pickingHeight = false;
      // Kept within the stage and on a tenth: a press at 12.34 starts at 12.3, and one at -0.4
      // starts at 0.
      st_.startHeight = std::clamp(Snap(w.y), 0.0f, 20.0f);
      Leave(EditorState::Leave::Play, true);
      return;
    }
    if (!st_.armed.empty()) {
      // The palette is disarmed after one press even if the document refuses the place, so each
      // obstacle has to be armed anew.
      Report(st_.doc.Place(st_.armed, {Snap(w.x), Snap(w.y)}));
      st_.armed.clear();
      return;
    }
    // A handle of the one selected obstacle comes before the obstacles under it.
    if (const Obstacle* o = Single()) {
      for (const Handle& h : HandlesOf(*o)) {
        const Vec2 at = ToCanvas(h.at);
        if (std::abs(at.x - c.x) <= kHandleGrab && std::abs(at.y - c.y) <= kHandleGrab) {
          handle_ = h.field;
          handleTo_ = w;
          handleFrom_ = c;
          st_.focusField = -1;
          return;
        }
      }
    }
    const int hit = Pick(w);
    st_.focusField = -1;
    // Pressing empty ground clears the selection, but with Shift held it does not, so a near miss
    // while adding obstacles loses nothing.
    if (hit < 0) {
      if (!shift_) st_.doc.ClearSelection();
      return;
    }
    const std::size_t index = static_cast<std::size_t>(hit);
    if (shift_) {
      st_.doc.ToggleSelected(index);
    } else if (!st_.doc.selection().contains(index)) {
      // An obstacle already in the selection is not selected again on its own; that keeps a group
      // together when one of its members is pressed to drag it.
      st_.doc.Select({index});
    }
    // Asked again because a Shift press may just have taken the obstacle out of the selection, and
    // then no drag should begin.
    if (st_.doc.selection().contains(index)) {
      dragging_ = true;
      dragFrom_ = dragTo_ = w;
    }
  }

  void HandleKey(const KeyPress& k) {
    // A question on the screen takes only its answers (Escape: stay as it was).
    if (st_.confirmSave || st_.confirmLeave) {
      if (k.code == KeyPress::kEscape) {
        st_.confirmSave = st_.confirmLeave = quitAfterSave_ = false;
      }
      return;
    }
    if (st_.focusField != -1) {
      if (k.code == KeyPress::kReturn || k.code == KeyPress::kTab) {
        CommitField();
        return;
      }
      if (k.code == KeyPress::kEscape) {
        st_.focusField = -1;
        return;
      }
      if (k.code == KeyPress::kBackspace) {
        if (!st_.typed.empty()) st_.typed.pop_back();
        return;
      }
      if (k.code == KeyPress::kUp || k.code == KeyPress::kDown) {
        Step(k.code == KeyPress::kUp ? 1 : -1);
        return;
      }
      if (!k.ctrl && k.code < 128 && k.code >= ' ') {
        char typed = static_cast<char>(k.code);
        // A stage name takes capitals and '_' (Shift with a letter or '-' on a US layout).
        if (st_.focusField == kNameField && k.shift) typed = typed == '-' ? '_' : static_cast<char>(std::toupper(typed));
        st_.typed += typed;
        return;
      }
    }
    if (k.ctrl && k.code == 'z') Report(k.shift ? st_.doc.Redo() : st_.doc.Undo());
    else if (k.ctrl && k.code == 'y') Report(st_.doc.Redo());
    else if (k.ctrl && k.code == 'd') Report(st_.doc.DuplicateSelection());
    else if (k.ctrl && k.code == 's') AskSave();
    else if (k.code == KeyPress::kDelete || k.code == KeyPress::kBackspace) Report(st_.doc.DeleteSelection());
    else if (k.code == 'p') Leave(EditorState::Leave::Play, k.shift);
    else if (k.code == 'b') Leave(EditorState::Leave::Bot, k.shift);
    else if (k.code == 'h') st_.pickingHeight = !st_.pickingHeight;
    else if (k.code == 'm') st_.motion = !st_.motion;
    else if (k.code == 'l') st_.japanese = !st_.japanese;
    else if (k.code == '+') Zoom(1.25f);
    else if (k.code == '-') Zoom(0.8f);
    else if (k.code == KeyPress::kEscape) {
      // Takes back the last thing begun; with none, leaves as closing the window does.
      if (!st_.armed.empty() || st_.pickingHeight || !st_.doc.selection().empty()) {
        st_.armed.clear();
        st_.pickingHeight = false;
        st_.doc.ClearSelection();
      } else {
        AskLeave();
      }
    } else if (k.code >= KeyPress::kLeft && k.code <= KeyPress::kDown && !st_.doc.selection().empty()) {
      const float d = k.shift ? 1.0f : 0.1f;
      const Vec2 by = k.code == KeyPress::kLeft ? Vec2{-d, 0} : k.code == KeyPress::kRight ? Vec2{d, 0}
                      : k.code == KeyPress::kUp ? Vec2{0, d} : Vec2{0, -d};
      Report(st_.doc.MoveSelection(by));
    } else if (k.code >= '1' && k.code <= '5') {
      const std::size_t i = static_cast<std::size_t>(k.code - '1');
      if (i < Kinds().size()) st_.armed = Kinds()[i].name;
    }
  }

  bool leaving() const { return leaving_; }

  // The frame's screen layers: the stage panel (the world moved into it) and the interface.
  void Compose(const DrawList& world, DrawList& out) {
    out.background = kInk;
    out.cameraCenter = world.cameraCenter;
    out.viewHeight = world.viewHeight;
    buttons_.clear();
    DrawList::Layer& stage = out.AddLayer();
    stage.clip = true;
    stage.clipX = kView.x;
    stage.clipY = kView.y;
    stage.clipW = kView.w;
    stage.clipH = kView.h;
    Rect(stage, kView, world.background);
    DrawGrid(stage);
    const Vec2 shift = dragging_ ? Vec2{Snap(dragTo_.x - dragFrom_.x), Snap(dragTo_.y - dragFrom_.y)} : Vec2{0, 0};
    for (const DrawItem& item : world.world) {
      DrawItem moved = item;
      moved.center = ToCanvas(item.center);
      moved.size = item.size * Scale();
      stage.shapes.push_back(moved);
    }
    DrawMarkers(stage, shift);
    if (!dragging_) DrawHandles(out, stage);
    DrawProof(stage);
    DrawStart(out, stage);
    for (const auto& layer : world.screen) (void)layer;  // the game's interface has no place here
    DrawList::Layer& ui = out.AddLayer();
    DrawInterface(out, ui);
    // Each layer draws its texts over its shapes: a question in the interface's own layer would
    // lie under the panels' texts.
    DrawList::Layer& questions = out.AddLayer();
    DrawQuestions(out, questions);
  }

 private:
  // Rounds to the nearest tenth, halves away from zero: 3.14 gives 3.1 and -0.25 gives -0.3.
  static float Snap(float v) { return std::round(v * 10.0f) / 10.0f; }

  void Report(const Refusal& why, int field = kNoField) {
    if (!why.empty()) Say(why, true, field);
    else st_.message.clear();
  }

  // Leaves the window for a run; from the height last picked when asked and there is one.
  void Leave(EditorState::Leave how, bool fromHeight = false) {
    st_.leave = how;
    // Asking for a height before one was ever picked falls back to a run from the bottom.
    // RunWindow reads startHeight only when this flag is set.
    st_.fromHeight = fromHeight && st_.startHeight.has_value();
    leaving_ = true;
  }

  // 0.8 and 1.25 are each other's inverse, so a step in and a step out cancel unless a limit cut
  // one short. scrollY is left alone, which keeps the panel's bottom edge at the same world
  // height.
  void Zoom(float by) { st_.zoom = std::clamp(st_.zoom * by, 0.5f, 4.0f); }

  // Returns the obstacle whose position is nearest, if it is closer than 0.7 world units, else -1.
  // The drawn shape plays no part, so a large obstacle is picked near its position and not at its
  // rim. Between equal distances the earlier one wins.
  int Pick(Vec2 w) const {
    const auto& obstacles = st_.doc.stage().obstacles;
    int best = -1;
    float bestDistance = 0.7f;
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
      const float d = std::hypot(obstacles[i].position.x - w.x, obstacles[i].position.y - w.y);
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    return best;
  }

  // Null unless exactly one obstacle is selected. The pointer leads into the document's own list,
  // so take what is needed from it before making an edit.
  const Obstacle* Single() const {
    if (st_.doc.selection().size() != 1) return nullptr;
    return &st_.doc.stage().obstacles[*st_.doc.selection().begin()];
  }

  void CommitField() {
    if (st_.focusField == kNameField) {
      const Refusal why = st_.doc.SetName(st_.typed);
      Report(why, kNameField);
      if (why.empty()) st_.focusField = -1;
      return;
    }
    const Obstacle* o = Single();
    if (!o) {
      st_.focusField = -1;
      return;
    }
    const std::size_t index = *st_.doc.selection().begin();
    Refusal why;
    if (st_.focusField >= 0) {
      why = st_.doc.SetField(index, FindKind(o->kind)->fields[static_cast<std::size_t>(st_.focusField)].name, st_.typed);
    } else {
      const auto v = gimmick_params::ParseFloat(st_.typed);
      Vec2 at{o->position.x, o->position.y};
      (st_.focusField == -2 ? at.x : at.y) = v.value_or(0);
      why = v ? st_.doc.MoveTo(index, at) : "\"" + st_.typed + "\" is not a number";
    }
    Report(why, st_.focusField);
    if (why.empty()) st_.focusField = -1;
  }

  // Up or down by a tenth (whole numbers by one), through the same checks as typing.
  void Step(int direction) {
    const Obstacle* o = Single();
    if (!o || st_.focusField < 0) return;
    const FieldInfo& f = FindKind(o->kind)->fields[static_cast<std::size_t>(st_.focusField)];
    const auto v = gimmick_params::ParseFloat(st_.typed);
    if (!v) return;
    const double next = *v + direction * (f.type == FieldType::Int ? 1.0 : 0.1);
    st_.typed = f.type == FieldType::Int ? gimmick_params::FormatInt(static_cast<std::int32_t>(next))
                                         : gimmick_params::FormatFloat(static_cast<float>(next));
    CommitField();
    // CommitField gives up the focus on success. The field's place in its table restores it, so
    // that the next press steps the same field.
    st_.focusField = static_cast<int>(&f - FindKind(o->kind)->fields.data());
  }

  void AskSave() {
    if (st_.doc.stage().name.empty()) {
      st_.confirmLeave = quitAfterSave_ = false;
      Say("name the stage first", true, kNameField);
      return;
    }
    const ProofStatus proof = prover_.status();
    if (proof.revision == st_.doc.revision() && proof.proven()) Save();
    else st_.confirmSave = true;
  }

  void Save() {
    st_.confirmSave = false;
    const std::string why = SaveStage(options_.assets, st_.doc.stage());
    if (why.empty()) {
      st_.doc.MarkSaved();
      Say(std::string(T("saved")) + ": " + StageFile(options_.assets, st_.doc.stage().name), false);
      if (quitAfterSave_) Leave(EditorState::Leave::Quit);
    } else {
      Say(why, true);
    }
    quitAfterSave_ = false;
  }

  // Drawing.
  static void Rect(DrawList::Layer& l, CanvasRect r, Color c) {
    static const platform::Shape rect = platform::Shape::Rect();
    DrawItem d;
    d.shape = &rect;
    d.center = r.Center();
    d.size = {r.w, r.h};
    d.color = c;
    l.shapes.push_back(d);
  }
  static void Frame(DrawList::Layer& l, CanvasRect r, Color c, float t) {
    Rect(l, {r.x, r.y, r.w, t}, c);
    Rect(l, {r.x, r.y + r.h - t, r.w, t}, c);
    Rect(l, {r.x, r.y, t, r.h}, c);
    Rect(l, {r.x + r.w - t, r.y, t, r.h}, c);
  }
  // One line at `size`, drawn smaller where it is wider than `fit`; but never smaller than the
  // smallest text: a line too long for that (a long stage name, say) is broken into lines instead,
  // centred on `at` as the one line would have been.
  void Text(DrawList& list, DrawList::Layer& l, const std::string& s, Vec2 at, float size, Color c, float pivotX = 0,
            float fit = 0) {
    platform::TextItem& t = list.AddText(l);
    t.text = s;
    t.anchor = at;
    t.pivot = {pivotX, 0.5f};
    t.size = size;
    t.color = c;
    t.fitWidth = fit;
    if (fit > 0 && Wide(s, kSmallestText + 1) > fit) {
      t.size = kSmallestText + 1;
      t.fitWidth = 0;
      t.maxWidth = fit;
      t.align = pivotX < 0.25f ? 0 : pivotX > 0.75f ? 2 : 1;
    }
  }
  // How wide a line of `s` may be drawn at `size`, reckoned generously (a character outside ASCII a
  // whole size, one inside 0.75 of it: wider than any the fonts draw, 'm' and 'W' included).
  static float Wide(const std::string& s, float size) {
    float w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if ((c & 0xC0) == 0x80) continue;
      w += c < 0x80 ? 0.75f * size : size;
    }
    return w;
  }
  // A text that breaks its lines at `width` rather than shrinking, its top at `top`.
  void Block(DrawList& list, DrawList::Layer& l, const std::string& s, Vec2 top, float size, Color c, float width) {
    platform::TextItem& t = list.AddText(l);
    t.text = s;
    t.anchor = top;
    t.pivot = {0, 1};
    t.size = size;
    t.color = c;
    t.maxWidth = width;
    t.align = 0;
  }
  // Lines a block of `s` takes at `width`, reckoned generously (a character at most 0.6 of the
  // size; one outside ASCII a whole size): for the room to leave under it.
  static int Lines(const std::string& s, float size, float width) {
    float w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if ((c & 0xC0) == 0x80) continue;
      w += c < 0x80 ? 0.6f * size : size;
    }
    return std::max(1, static_cast<int>(std::ceil(w / width)));
  }
  void AddButton(DrawList& list, DrawList::Layer& l, CanvasRect r, const std::string& label, bool active,
                 std::function<void()> action) {
    const bool hover = r.Contains(pointer_);
    Rect(l, r, active ? kAccent : hover ? Color{0.32f, 0.35f, 0.41f, 1} : Color{0.27f, 0.29f, 0.34f, 1});
    Text(list, l, label, r.Center(), 30, kPaper, 0.5f, r.w - 16);
    buttons_.push_back({{r, label, active}, std::move(action)});
  }

  void DrawGrid(DrawList::Layer& l) {
    // Rounding outwards covers the panel to its edges: at zoom 1 the width spans about -4.86 to
    // 4.86, so lines run from -5 to 5, and the layer's clip cuts off the rest.
    const Vec2 lo = ToWorld({kView.x, kView.y}), hi = ToWorld({kView.x + kView.w, kView.y + kView.h});
    for (int x = static_cast<int>(std::floor(lo.x)); x <= static_cast<int>(std::ceil(hi.x)); ++x) {
      const float cx = ToCanvas({static_cast<float>(x), 0}).x;
      Rect(l, {cx - 1, kView.y, 2, kView.h}, x == 0 ? kGridMajor : kGrid);
    }
    for (int y = static_cast<int>(std::floor(lo.y)); y <= static_cast<int>(std::ceil(hi.y)); ++y) {
      const float cy = ToCanvas({0, static_cast<float>(y)}).y;
      Rect(l, {kView.x, cy - 1, kView.w, 2}, y % 5 == 0 ? kGridMajor : kGrid);
    }
    // The player's view is 5.625 wide: what lies outside it is never seen.
    const float half = 5.625f / 2;
    const float left = ToCanvas({-half, 0}).x, right = ToCanvas({half, 0}).x;
    Rect(l, {kView.x, kView.y, left - kView.x, kView.h}, {0, 0, 0, 0.35f});
    Rect(l, {right, kView.y, kView.x + kView.w - right, kView.h}, {0, 0, 0, 0.35f});
    // The break lines at the stage's bottom and top, where the group before and after meet it.
    for (float y : {0.0f, 20.0f}) {
      const float cy = ToCanvas({0, y}).y;
      // Dashes of 22 with gaps of 18, which sets the break lines apart from the unbroken grid.
      for (float x = kView.x; x < kView.x + kView.w; x += 40) Rect(l, {x, cy - 3, 22, 6}, {1, 0.85f, 0.2f, 0.9f});
    }
  }

  void DrawMarkers(DrawList::Layer& l, Vec2 shift) {
    const auto& obstacles = st_.doc.stage().obstacles;
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
      const bool selected = st_.doc.selection().contains(i);
      Vec2 p{obstacles[i].position.x, obstacles[i].position.y};
      if (selected) p = p + shift;
      const Vec2 c = ToCanvas(p);
      // A flyer comes into view, waits and flies off in the first seconds of a stage; where it
      // starts, how big and which way stays drawn, faintly, for the one placing it.
      if (obstacles[i].kind == "FlyingEnemy" && obstacles[i].params.size() >= 2) {
        static const platform::Shape circle = platform::Shape::Circle();
        // The first parameter is the diameter in world units, the second a heading in degrees from
        // straight up, clockwise: 0 gives (0, 1) and 90 gives (1, 0). With size 2 at zoom 1 the
        // circle is 148 wide and the line is 74 + 24 = 98 long, so it always shows beyond the rim.
        const float size = std::strtof(obstacles[i].params[0].c_str(), nullptr) * Scale();
        const float heading = std::strtof(obstacles[i].params[1].c_str(), nullptr) * 0.01745329f;
        DrawItem ghost;
        ghost.shape = &circle;
        ghost.center = c;
        ghost.size = {size, size};
        ghost.color = {1, 1, 1, 0.25f};
        l.shapes.push_back(ghost);
        Line(l, c, c + Vec2{std::sin(heading), std::cos(heading)} * (size * 0.5f + 24), 3, Color{1, 1, 1, 0.45f});
      }
      // Marker sizes are in canvas units, so they stay as easy to see at any zoom.
      const float s = selected ? 30 : 18;
      Frame(l, {c.x - s / 2, c.y - s / 2, s, s}, selected ? kAccent : Color{1, 1, 1, 0.7f}, selected ? 5 : 3);
    }
  }

  // A thin bar from `a` to `b` on the canvas.
  static void Line(DrawList::Layer& l, Vec2 a, Vec2 b, float width, Color c) {
    static const platform::Shape rect = platform::Shape::Rect();
    DrawItem d;
    d.shape = &rect;
    // A rectangle as long as the distance, centred between the ends and turned in degrees: from
    // (0, 0) to (30, 40) it is 50 long, centred on (15, 20) and turned by about 53.
    d.center = (a + b) * 0.5f;
    d.size = {std::hypot(b.x - a.x, b.y - a.y), width};
    d.rotation = std::atan2(b.y - a.y, b.x - a.x) * 57.29578f;
    d.color = c;
    l.shapes.push_back(d);
  }

  // The selected obstacle's handles: squares for lengths, diamonds for angles, each tied to its
  // obstacle by a thin line; the one being dragged follows the pointer with its value, red when
  // its field would refuse it.
  void DrawHandles(DrawList& list, DrawList::Layer& l) {
    const Obstacle* o = Single();
    if (!o) return;
    const Vec2 from = ToCanvas({o->position.x, o->position.y});
    const KindInfo* kind = FindKind(o->kind);
    for (const Handle& h : HandlesOf(*o)) {
      const bool held = h.field == handle_;
      Vec2 at = ToCanvas(h.at);
      std::string value;
      bool fits = true;
      if (held) {
        // The value the field would get if the handle were let go now. It is tested against the
        // field's limits here only to choose the colour; the edit itself is made on release, by
        // DragHandle.
        value = HandleValue(*o, h, handleTo_);
        const auto v = gimmick_params::ParseFloat(value);
        if (const auto i = kind ? kind->FieldIndex(h.field) : std::nullopt; i && v) {
          const FieldInfo& f = kind->fields[*i];
          fits = (!f.min || *v >= *f.min) && (!f.max || *v <= *f.max);
        }
        at = ToCanvas(handleTo_);
      }
      const Color color = fits ? (held ? kPaper : kAccent) : kBad;
      Line(l, from, at, 3, {color.r, color.g, color.b, 0.6f});
      static const platform::Shape rect = platform::Shape::Rect();
      DrawItem d;
      d.shape = &rect;
      d.center = at;
      d.size = {kHandleSize, kHandleSize};
      d.rotation = h.kind == Handle::Kind::Angle ? 45 : 0;
      d.color = {1, 1, 1, 1};
      l.shapes.push_back(d);
      // A smaller square over the white one leaves a white rim of 4 units, which keeps the handle
      // visible on any background.
      d.size = {kHandleSize - 8, kHandleSize - 8};
      d.color = color;
      l.shapes.push_back(d);
      if (held) Text(list, l, h.field + " " + value, at + Vec2{18, 26}, 28, color, 0, 360);
    }
  }

  // Where a run from a height starts: the line under the pointer while one is being picked, and
  // the height last played from.
  void DrawStart(DrawList& list, DrawList::Layer& l) {
    const Color start{0.3f, 0.95f, 0.6f, 1};
    if (st_.startHeight) {
      const Vec2 ball = ToCanvas({0, *st_.startHeight});
      Line(l, {ball.x - 40, ball.y}, {ball.x + 40, ball.y}, 4, start);
      Frame(l, {ball.x - 12, ball.y - 12, 24, 24}, start, 4);
      char label[48];
      std::snprintf(label, sizeof label, "%s %.1f", T("start"), *st_.startHeight);
      Text(list, l, label, {ball.x + 48, ball.y}, 24, start);
    }
    if (!st_.pickingHeight || !kView.Contains(pointer_)) return;
    // Must match the rounding and limits used in HandlePointer, so that the line shows the very
    // height a press will start from.
    const float y = std::clamp(Snap(ToWorld(pointer_).y), 0.0f, 20.0f);
    const float cy = ToCanvas({0, y}).y;
    for (float x = kView.x; x < kView.x + kView.w; x += 24) Rect(l, {x, cy - 2, 14, 4}, start);
    char label[48];
    std::snprintf(label, sizeof label, "%.1f", y);
    Text(list, l, label, {kView.x + 12, cy + 22}, 28, start);
  }

  void DrawProof(DrawList::Layer& l) {
    const ProofStatus proof = prover_.status();
    // A result counts only for the revision on screen; after an edit the old line would mark a
    // height that may no longer be blocked.
    if (proof.revision != st_.doc.revision() || !proof.searched || proof.passable) return;
    const float cy = ToCanvas({0, proof.failHeight}).y;
    Rect(l, {kView.x, cy - 3, kView.w, 6}, kBad);
    Rect(l, {kView.x, cy + 3, kView.w, 14}, {kBad.r, kBad.g, kBad.b, 0.25f});
  }

  void DrawInterface(DrawList& list, DrawList::Layer& l) {
    const Stage& stage = st_.doc.stage();
    // The header: the stage, its level, its proof.
    Rect(l, {0, 1720, 1080, 200}, kPanel);
    Text(list, l, T("title"), {24, 1870}, 40, kPaper, 0, 330);
    // The name is a field like the obstacles': click, type, Return; a name the folder cannot hold
    // is refused with the rule.
    const bool naming = st_.focusField == kNameField;
    // Tall enough for the longest name on lines of the smallest size.
    AddButton(list, l, {370, 1786, 420, 120},
              naming ? st_.typed + "|" : (stage.name.empty() ? T("untitled") : stage.name) + (st_.doc.dirty() ? " *" : ""),
              naming, [this] {
                st_.focusField = kNameField;
                st_.typed = st_.doc.stage().name;
              });
    Text(list, l, T("level"), {820, 1870}, 32, kMuted);
    AddButton(list, l, {920, 1846, 48, 48}, "-", false, [this] { Report(st_.doc.SetLevel(st_.doc.stage().level - 1)); });
    Text(list, l, std::to_string(stage.level), {994, 1870}, 40, kPaper, 0.5f);
    AddButton(list, l, {1020, 1846, 48, 48}, "+", false, [this] { Report(st_.doc.SetLevel(st_.doc.stage().level + 1)); });
    const ProofStatus proof = prover_.status();
    std::string status = T("proving");
    Color statusColor = kMuted;
    if (proof.revision == st_.doc.revision() && proof.searched) {
      if (!proof.error.empty()) {
        status = proof.error;
        statusColor = kBad;
      } else if (!proof.passable) {
        char h[64];
        std::snprintf(h, sizeof h, " (%.1f)", proof.failHeight);
        status = std::string(T("impassable")) + h;
        statusColor = kBad;
      } else if (proof.proven()) {
        status = T("proven");
        statusColor = kGood;
      } else if (!proof.failedPairs.empty()) {
        status = std::string(T("botfails")) + " " + proof.failedPairs.front() +
                 (proof.failedPairs.size() > 1 ? " (+" + std::to_string(proof.failedPairs.size() - 1) + ")" : "");
        statusColor = kBad;
      } else {
        status = std::string(T("passable")) + "; " + T("proving") + " " + std::to_string(proof.climbed) + "/" +
                 std::to_string(proof.pairs);
        statusColor = kGood;
      }
    }
    Rect(l, {24, 1752, 18, 18}, statusColor);
    Text(list, l, status, {56, 1761}, 30, statusColor, 0, 1000);
    // The palette.
    float y = 1680;
    Block(list, l, T("palette"), {kPanelX, y + 14}, 24, kMuted, kPanelW);
    y -= 70;
    int n = 1;
    for (const KindInfo& k : Kinds()) {
      AddButton(list, l, {kPanelX, y - 28, kPanelW, 56}, std::to_string(n++) + "  " + k.name, st_.armed == k.name,
                [this, name = k.name] { st_.armed = st_.armed == name ? "" : name; });
      y -= 66;
    }
    // The selected obstacle's fields, from its kind's own table.
    y -= 20;
    Block(list, l, T("fields"), {kPanelX, y + 14}, 24, kMuted, kPanelW);
    y -= 50;
    if (const Obstacle* o = Single()) {
      Text(list, l, o->kind, {kPanelX, y}, 34, kPaper, 0, kPanelW);
      y -= 56;
      auto row = [&](int id, const std::string& name, const std::string& value, const std::string& range, bool isBool) {
        const bool focused = st_.focusField == id;
        // The name over the field and its range under it, each a line of its own at full size.
        Block(list, l, name, {kPanelX, y + 12}, 22, kMuted, kPanelW);
        const CanvasRect box{kPanelX, y - 58, kPanelW, 44};
        AddButton(list, l, box, focused ? st_.typed + "|" : value, focused, [this, id, value, isBool] {
          if (isBool) {
            st_.focusField = id;
            st_.typed = value == "True" ? "False" : "True";
            CommitField();
          } else {
            st_.focusField = id;
            st_.typed = value;
          }
        });
        Block(list, l, range, {kPanelX, y - 62}, kSmallestText + 1, kMuted, kPanelW);
        y -= 104;
        // A value the field refused is said where it was typed.
        if (st_.messageField == id && !st_.message.empty()) {
          Block(list, l, st_.message, {kPanelX, y + 12}, kSmallestText + 1, kBad, kPanelW);
          y -= 26.0f * static_cast<float>(Lines(st_.message, kSmallestText + 1, kPanelW)) + 8;
        }
      };
      row(-2, "x", gimmick_params::FormatFloat(o->position.x), "-10 .. 10", false);
      row(-3, "y", gimmick_params::FormatFloat(o->position.y), "0 .. 20", false);
      const KindInfo* kind = FindKind(o->kind);
      for (std::size_t i = 0; kind && i < kind->fields.size() && i < o->params.size(); ++i) {
        const FieldInfo& f = kind->fields[i];
        row(static_cast<int>(i), f.name, o->params[i], f.RangeText(st_.japanese), f.type == FieldType::Bool);
      }
    } else if (!st_.doc.selection().empty()) {
      Text(list, l, std::to_string(st_.doc.selection().size()) + " " + T("many"), {kPanelX, y}, 30, kPaper, 0, kPanelW);
    } else {
      platform::TextItem& t = list.AddText(l);
      t.text = T("none");
      t.anchor = {kPanelX, y};
      t.pivot = {0, 1};
      t.size = 26;
      t.color = kMuted;
      t.maxWidth = kPanelW;
      t.align = 0;
    }
    // The tool bar.
    Rect(l, {0, 0, 1080, 220}, kPanel);
    const float bw = 160, bh = 64;
    struct Tool {
      std::string label;
      bool active;
      std::function<void()> action;
    };
    const std::vector<Tool> tools = {
        {T("undo"), false, [this] { Report(st_.doc.Undo()); }},
        {T("redo"), false, [this] { Report(st_.doc.Redo()); }},
        {T("delete"), false, [this] { Report(st_.doc.DeleteSelection()); }},
        {T("duplicate"), false, [this] { Report(st_.doc.DuplicateSelection()); }},
        {T("save"), false, [this] { AskSave(); }},
        {T("play"), false, [this] { Leave(EditorState::Leave::Play, shift_); }},
        {T("bot"), false, [this] { Leave(EditorState::Leave::Bot, shift_); }},
        {T("fromhere"), st_.pickingHeight, [this] { st_.pickingHeight = !st_.pickingHeight; }},
        {st_.motion ? T("motion") : T("frozen"), !st_.motion, [this] { st_.motion = !st_.motion; }},
        {std::string(T("zoom")) + " -", false, [this] { Zoom(0.8f); }},
        {std::string(T("zoom")) + " +", false, [this] { Zoom(1.25f); }},
    };
    for (std::size_t i = 0; i < tools.size(); ++i) {
      const float x = 20 + static_cast<float>(i % 6) * (bw + 12);
      const float by = i < 6 ? 140 : 66;
      AddButton(list, l, {x, by, bw, bh}, tools[i].label, tools[i].active, tools[i].action);
    }
    AddButton(list, l, {kPanelX + kPanelW - 140, 240, 140, 56}, T("lang"), false, [this] { st_.japanese = !st_.japanese; });
    Block(list, l, T("keys"), {24, 62}, kSmallestText, kMuted, 1040);
    if (st_.pickingHeight) {
      Text(list, l, T("pick"), {kView.x + 10, kView.y + kView.h - 24}, 26, kPaper, 0, kView.w - 20);
    }
    if (!st_.message.empty() && st_.messageField == kNameField) {
      // Under the header, where the name is typed.
      Block(list, l, st_.message, {kView.x + 10, kView.y + kView.h - 8}, 24, kBad, kView.w - 20);
    } else if (!st_.message.empty() && (st_.messageField == kNoField || !Single())) {
      const float lines = static_cast<float>(Lines(st_.message, 24, kView.w - 20));
      Block(list, l, st_.message, {kView.x + 10, kView.y + 12 + 30 * lines}, 24, st_.messageBad ? kBad : kGood, kView.w - 20);
    }
  }

  // A question's card over a veil on the whole window, framed in `frame`: the buttons drawn so far
  // are forgotten, so that only the question's own answers can be pressed.
  CanvasRect QuestionCard(DrawList::Layer& l, CanvasRect card, Color frame) {
    Rect(l, {0, 0, 1080, 1920}, {0, 0, 0, 0.5f});
    buttons_.clear();
    Rect(l, card, kPanel);
    Frame(l, card, frame, 4);
    return card;
  }

  // The questions, over everything else: nothing but their answers can be pressed meanwhile.
  void DrawQuestions(DrawList& list, DrawList::Layer& l) {
    if (st_.confirmLeave) {
      const CanvasRect card = QuestionCard(l, {140, 780, 800, 400}, kAccent);
      Block(list, l, T("unsaved"), {card.x + 40, card.y + card.h - 50}, 34, kPaper, card.w - 80);
      const float w = 220;
      AddButton(list, l, {card.x + 40, card.y + 50, w, 80}, T("yes"), false, [this] {
        st_.confirmLeave = false;
        quitAfterSave_ = true;
        AskSave();
      });
      AddButton(list, l, {card.x + 290, card.y + 50, w, 80}, T("discard"), false, [this] {
        st_.confirmLeave = false;
        Leave(EditorState::Leave::Quit);
      });
      AddButton(list, l, {card.x + 540, card.y + 50, w, 80}, T("no"), false, [this] { st_.confirmLeave = false; });
    }
    if (st_.confirmSave) {
      const CanvasRect card = QuestionCard(l, {140, 800, 800, 360}, kBad);
      Text(list, l, T("unproven"), {card.x + card.w / 2, card.y + 280}, 34, kPaper, 0.5f, card.w - 40);
      Text(list, l, prover_.status().Summary(), {card.x + card.w / 2, card.y + 200}, 24, kMuted, 0.5f, card.w - 40);
      AddButton(list, l, {card.x + 60, card.y + 50, 300, 80}, T("yes"), false, [this] { Save(); });
      AddButton(list, l, {card.x + 440, card.y + 50, 300, 80}, T("no"), false, [this] {
        st_.confirmSave = false;
        quitAfterSave_ = false;
      });
    }
  }

  EditorState& st_;
  Prover& prover_;
  const EditorOptions& options_;
  const Host& host_;
  platform::GameObject* group_ = nullptr;
  std::uint64_t built_ = 0;
  std::vector<std::pair<Button, std::function<void()>>> buttons_;
  Vec2 pointer_{-1, -1};
  bool dragging_ = false, shift_ = false, leaving_ = false;
  bool quitAfterSave_ = false;  // the save was asked for on the way out
  Vec2 dragFrom_, dragTo_;
  std::string handle_;  // the field whose handle is being dragged; empty: none
  Vec2 handleTo_, handleFrom_;  // the pointer in the world, and on the canvas where it took the handle

 public:
  std::uint64_t built() const { return built_; }
};

// The window's backend with the editor between it and the engine: input goes to the editor, and
// each frame the engine draws is recomposed into the editor's panels.
class EditorBackend : public platform::Backend {
 public:
  EditorBackend(platform::Backend& real, EditorSession& session) : real_(real), session_(session) {}
  const char* name() const override { return real_.name(); }
  float FrameSeconds() override { return real_.FrameSeconds(); }
  void PollEvents(std::vector<platform::InputEvent>& out) override {
    std::vector<platform::InputEvent> events;
    real_.PollEvents(events);
    for (const platform::InputEvent& e : events) {
      // Closing with unsaved changes asks first, in the editor's own question.
      if (e.kind == platform::InputEvent::Kind::Quit) {
        if (!session_.AskLeave()) out.push_back(e);
      }
      else if (e.kind != platform::InputEvent::Kind::KeyDown) session_.HandlePointer(e);
    }
  }
  bool WantsDraw(bool capture) const override { return real_.WantsDraw(capture); }
  void Draw(const DrawList& list) override {
    composed_.Clear();
    session_.Compose(list, composed_);
    real_.Draw(composed_);
  }
  bool ReadLastFrame(platform::FrameImage& out) override { return real_.ReadLastFrame(out); }
  bool WritePng(const platform::FrameImage& image, const std::string& path) const override {
    return real_.WritePng(image, path);
  }
  void Present() override { real_.Present(); }

 private:
  platform::Backend& real_;
  EditorSession& session_;
  DrawList composed_;
};

}  // namespace

// Defined in EditorScript.cpp; if the parameters there change, this declaration must follow or the
// program does not link.
Document OpenDocument(const std::string& assets, const std::string& name);

int RunWindow(const EditorOptions& options, const Host& host) {
  EditorState st;
  try {
    st.doc = OpenDocument(options.assets, options.stage);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 2;
  }
  // A language given in the options wins over the system's, and anything other than "ja" means
  // English.
  st.japanese = (options.lang.empty() ? host.systemLanguage : options.lang) == "ja";
  // Lives outside the loop, as the sessions only borrow it: a play-test does not end the prover.
  Prover prover({SelfProgram(), options.assets});
  std::string playRoot = (fs::temp_directory_path() / "plimbo-editor-play-XXXXXX").string();
  // mkdtemp writes the final name over the X's, which is why it gets the string's own buffer.
  if (!::mkdtemp(playRoot.data())) playRoot.clear();
  struct Cleanup {
    std::string root;
    // Removes the play folder on every return from here on, the one for a window that fails to
    // open included.
    ~Cleanup() {
      std::error_code ignored;
      if (!root.empty()) fs::remove_all(root, ignored);
    }
  } cleanup{playRoot};
  int plays = 0;
  for (;;) {
    std::string error;
    std::unique_ptr<platform::Backend> window = host.window(kWidth, kHeight, error);
    if (!window) {
      std::fprintf(stderr, "error: %s\n", error.c_str());
      return 1;
    }
    EditorSession session(st, prover, options, host);
    EditorBackend backend(*window, session);
    long frames = 0;
    {
      // The engine uses the window through `backend`, so this block ends it before window.reset()
      // below.
      platform::Engine engine(backend);
      engine.services().assets = std::make_unique<platform::AssetStore>(options.assets);
      RegisterGameContent(engine);
      platform::GameObject& camera = engine.scene().CreateObject("Main Camera");
      camera.setTag("MainCamera");
      camera.AddComponent<platform::Camera>().orthographicSize = 5;
      // Halfway up the 20-unit stage. With the wide view's half-height of 11, the camera takes in
      // heights from -1 to 21.
      camera.transform().setPosition({0, 10, -10});
      if (host.takeKeys) host.takeKeys();  // what was pressed before the window opened
      // A play-test leaves its own choice here. Reset, a window closed by the user ends the editor
      // and does not start the last run again.
      st.leave = EditorState::Leave::Quit;
      while (!engine.quitRequested() && !session.leaving()) {
        // Obstacles measure the view when they start: they start under the player's view, and are
        // then shown under one that holds the whole stage.
        const bool rebuild = session.built() != st.doc.revision();
        // Looked at once a frame, before the keys: an edit made during this frame shows up in the
        // next one, however many edits there were.
        if (rebuild) session.Rebuild(engine);
        camera.GetComponent<platform::Camera>()->orthographicSize = rebuild ? 5.0f : 11.0f;
        if (host.takeKeys) {
          for (const KeyPress& k : host.takeKeys()) session.HandleKey(k);
        }
        // Scale 0 stops the obstacles while frames go on being drawn, so a frozen stage can still
        // be edited.
        platform::Time::setTimeScale(st.motion ? 1.0f : 0.0f);
        // Asked for before the last Iterate, the one to be captured: with frames 3, the request is
        // made when 2 are done.
        if (!options.screenshot.empty() && options.frames > 0 && frames + 1 == options.frames) {
          engine.RequestCapture(options.screenshot);
        }
        engine.Iterate();
        ++frames;
        if (options.frames > 0 && frames >= options.frames) break;
      }
      engine.FinishCaptures();
      // The time scale is shared by the whole program, so a frozen editor would otherwise hand a
      // standing clock to the game.
      platform::Time::setTimeScale(1);
    }
    // The editor's window is closed before host.play opens the game's.
    window.reset();
    if (st.leave == EditorState::Leave::Quit || options.frames > 0) return 0;
    // Play the stage as it stands, saved or not, from its bottom or the height picked.
    try {
      Stage named = st.doc.stage();
      if (named.name.empty()) named.name = "Untitled";
      // Each play its own assets (the stage as it stands now); one saved data for the editor's
      // session, so that the first play's lesson is not shown again at every play.
      const std::string round = playRoot + "/" + std::to_string(++plays);
      fs::create_directories(round);
      PlayRequest run;
      run.course = {named.name};
      run.assets = MakeOverlay(options.assets, named, round);
      run.dataDir = playRoot + "/data";
      run.autoplay = run.showPlan = st.leave == EditorState::Leave::Bot;
      if (st.fromHeight) run.startHeight = st.startHeight;
      host.play(run);
    } catch (const std::exception& e) {
      // The message is kept in `st`, so the next window shows why the play-test did not run.
      st.message = e.what();
      st.messageBad = true;
    }
  }
}

}  // namespace editor
