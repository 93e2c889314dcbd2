#include "ui/SettingsPanel.h"

#include "ui/Localization.h"

#include "flow/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "ui/PauseButton.h"

using platform::Key;
using platform::Settings;

namespace {

const platform::Color kRowFill{1, 1, 1, 0.08f};
const platform::Color kRowFocused{1.0f, 0.82f, 0.3f, 0.32f};
const platform::Color kSwitchOn{0.30f, 0.78f, 0.46f, 1};
const platform::Color kSwitchOff{0.42f, 0.45f, 0.55f, 1};
const platform::Color kCloseFill{1, 1, 1, 0.92f};
const platform::Color kCloseFocused{1.0f, 0.82f, 0.3f, 1};

const Wording kTitle{"設定", "Settings"};
const Wording kHint{"↑↓ 選ぶ　Enter 切り替え　Esc 閉じる", "↑↓ Select   Enter Change   Esc Close"};
// Indexed by the numeric value of Settings::Language, and its size sets where stepping wraps, so
// order and count must match that enum.
const Wording kLanguages[] = {{"システム", "System"}, {"日本語", "日本語"}, {"English", "English"}};

bool Japanese() { return platform::Engine::Current().services().language == "ja"; }
// The language is looked up at each call, so a Refresh right after a language change already shows
// the new wording.
const char* Say(const Wording& w) { return Japanese() ? w.ja : w.en; }
Settings& Choices() { return platform::Engine::Current().services().settings; }

}  // namespace

SettingsPanel* SettingsPanel::Instance() { return platform::Engine::Current().scene().Single<SettingsPanel>("SettingsPanel"); }

bool SettingsPanel::MayOpen() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return false;
  const GameState s = gm->GetCurrentState();
  return s == GameState::Start || s == GameState::Pause;
}

void SettingsPanel::Start() {
  if (platform::GameObject* c = content.Get()) c->setActive(false);
}

void SettingsPanel::Open() {
  // A second call while open must stop here: it would add another filter and overwrite the only id
  // by which the first can be removed.
  if (open_ || !MayOpen()) return;
  open_ = true;
  focus_ = 0;
  // Remembered so that Close can compare the end result: stepping away and back to the same
  // language causes no reload.
  languageAtOpen_ = platform::Engine::Current().services().language;
  if (platform::GameObject* c = content.Get()) c->setActive(true);
  filter_ = platform::Engine::Current().AddEventFilter([this](const platform::InputEvent& e) { return OnKey(e); });
  Refresh();
}

void SettingsPanel::Close() {
  if (!open_) return;
  open_ = false;
  platform::Engine& engine = platform::Engine::Current();
  engine.RemoveEventFilter(filter_);
  filter_ = 0;
  if (platform::GameObject* c = content.Get()) c->setActive(false);
  // The title is built anew in the new language at once; a paused run keeps its labels until the
  // next scene load, rather than lose the run. The first play's card is shown once only: under it
  // the labels are redrawn where they stand, so the newcomer still reads it.
  GameManager* gm = GameManager::Instance();
  if (engine.services().language != languageAtOpen_ && gm && gm->GetCurrentState() == GameState::Start) {
    if (engine.scene().Find("TutorialCanvas")) {
      std::vector<TextLocalizer*> labels;
      for (platform::GameObject* root : engine.scene().roots()) {
        root->GetComponentsInChildren(labels, true);
        for (TextLocalizer* label : labels) label->Relocalize();
      }
    } else {
      engine.ReloadScene();
    }
  }
}

// The filter captures this, so it has to go before the panel does. Unlike Close, this neither
// touches the content nor reloads the scene.
void SettingsPanel::OnRemove() {
  if (filter_) platform::Engine::Current().RemoveEventFilter(filter_);
  filter_ = 0;
  open_ = false;
}

void SettingsPanel::Update() {
  // Should the game move on underneath (into play), the panel goes with the screen it came from.
  if (open_ && !MayOpen()) Close();
}

void SettingsPanel::Activate(std::size_t row) {
  // Out-of-range rows are ignored, which also covers an empty row list, where the focus is still
  // 0.
  if (!open_ || row >= rows.size()) return;
  focus_ = row;
  const Row& r = rows[row];
  switch (r.kind) {
    case RowKind::Toggle: Choices().Flip(r.toggle); break;
    // Step refreshes by itself and a closed panel needs no redraw, so these two cases return
    // early.
    case RowKind::Language: Step(row, 1); return;
    case RowKind::Close: Close(); return;
  }
  Refresh();
}

// For a switch the direction is the value itself, so Right on a switch that is on leaves it on,
// where Activate would flip it.
void SettingsPanel::Step(std::size_t row, int direction) {
  if (!open_ || row >= rows.size() || direction == 0) return;
  const Row& r = rows[row];
  if (r.kind == RowKind::Toggle) {
    Choices().Set(r.toggle, direction > 0);
  } else if (r.kind == RowKind::Language) {
    const int n = static_cast<int>(std::size(kLanguages));
    // Going left adds n - 1 rather than subtracting 1, which keeps the sum from going negative:
    // with three languages, left from 0 gives (0 + 2) % 3 = 2, and right from 2 gives 0.
    const int next = (static_cast<int>(Choices().language()) + (direction > 0 ? 1 : n - 1)) % n;
    Choices().SetLanguage(static_cast<Settings::Language>(next));
    ApplyLanguage();
  }
  Refresh();
}

// Stores the spoken language that the settings resolve to where Say and the localizers read it. It
// has to run before Refresh, or the rows would be redrawn in the old language.
void SettingsPanel::ApplyLanguage() {
  platform::Engine::Current().services().language = Choices().SpokenLanguage();
}

void SettingsPanel::MoveFocus(int by) {
  if (rows.empty()) return;
  const int n = static_cast<int>(rows.size());
  // The remainder of a negative number is negative in C++, so n is added before the second one:
  // with three rows, up from row 0 gives -1, then 2, the last row.
  focus_ = static_cast<std::size_t>(((static_cast<int>(focus_) + by) % n + n) % n);
  Refresh();
}

// Returning false passes the event on; returning true keeps it from the game.
bool SettingsPanel::OnKey(const platform::InputEvent& e) {
  // Events of the same batch still come after a close; they belong to the game again.
  if (!open_ || e.kind != platform::InputEvent::Kind::KeyDown) return false;
  // The desktop's full-screen keys work everywhere, this panel included.
  if (e.key == Key::F11 || (e.key == Key::Return && e.alt)) return false;
  switch (e.key) {
    case Key::Up: MoveFocus(-1); break;
    case Key::Down: MoveFocus(1); break;
    case Key::Tab: MoveFocus(e.shift ? -1 : 1); break;
    case Key::Left: Step(focus_, -1); break;
    case Key::Right: Step(focus_, 1); break;
    case Key::Return:
    case Key::Space:
    case Key::PadSouth: Activate(focus_); break;
    case Key::Escape:
    case Key::PadEast:
    case Key::PadBack:
    case Key::PadStart:
    case Key::S: Close(); break;
    default: break;
  }
  // Every key is the panel's while it is open: Space is no flap, Escape no quit.
  return true;
}

// Rewrites every text and color from the settings and the focus, so it can be called after any
// change without knowing what changed. Handles that a row leaves unset are skipped.
void SettingsPanel::Refresh() {
  if (platform::Text* t = title.Get()) t->text = Say(kTitle);
  // Keys mean nothing to a player with only a touch screen.
  const bool keys = !platform::Engine::Current().backend().touchOnly();
  if (platform::Text* t = hint.Get()) t->text = keys ? Say(kHint) : "";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const bool focused = i == focus_;
    if (platform::Image* back = r.back.Get()) {
      if (r.kind == RowKind::Close) back->color = focused ? kCloseFocused : kCloseFill;
      else back->color = focused ? kRowFocused : kRowFill;
    }
    if (platform::Text* t = r.text.Get()) t->text = Say(r.label);
    if (r.kind == RowKind::Toggle) {
      const bool on = Choices().Get(r.toggle);
      if (platform::Image* track = r.track.Get()) track->color = on ? kSwitchOn : kSwitchOff;
      // The knob slides by its anchor, to 74% of the track's width when on and 26% when off; its
      // present size is passed back in to keep it.
      if (platform::Image* knob = r.knob.Get()) knob->Place({on ? 0.74f : 0.26f, 0.5f}, knob->sizeDelta);
    } else if (r.kind == RowKind::Language) {
      if (platform::Text* v = r.value.Get()) {
        v->text = std::string("← ") + Say(kLanguages[static_cast<int>(Choices().language())]) + " →";
      }
    }
  }
}

void DesktopControls::Update() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  const GameState state = gm->GetCurrentState();
  // Out of the way while the ball flies; back for the result screen's buttons and everywhere else.
  const bool show = state != GameState::Play;
  // An empty optional differs from both values, so the first update, and the first after a
  // disable, sets the cursor whatever the state is.
  if (cursorShown_ != show) {
    cursorShown_ = show;
    platform::Engine::Current().backend().SetCursorVisible(show);
  }
  SettingsPanel* panel = SettingsPanel::Instance();
  if (platform::Input::KeyDown(Key::PadStart)) {
    if (state == GameState::Play) PauseButton::PauseIfPlaying();
    else if (state == GameState::Pause) gm->Resume();
  }
  // Open checks the game state itself, so a press during play does nothing here.
  if ((platform::Input::KeyDown(Key::S) || platform::Input::KeyDown(Key::PadBack)) && panel && !panel->isOpen()) {
    panel->Open();
  }
}

void DesktopControls::OnDisable() {
  // An empty optional does not equal false, so the cursor is given back only if this component hid
  // it. The reset makes the next update set it anew.
  if (cursorShown_ == false) platform::Engine::Current().backend().SetCursorVisible(true);
  cursorShown_.reset();
}
