/*
 * Edits one line of UTF-8 text while the field holds the keyboard focus. Gaining and giving up
 * focus go through the engine's event system, and the edit is closed in OnFocusLost. Committed
 * text and the IME's composition are kept apart and joined for the label only in Refresh, so a
 * change to either is followed by a Refresh.
 */
#include "platform/ui/InputField.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/engine/Engine.h"

namespace platform {
namespace {

// True for the second and later bytes of a UTF-8 character (10xxxxxx), so counting the other bytes
// counts code points.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t CodePointCount(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += !Continuation(c);
  return n;
}

std::string FirstCodePoints(const std::string& s, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Cuts at the first byte of character n + 1, never inside a character: for n = 1 and a
    // three-byte kana followed by "b", it stops at i = 3.
    if (!Continuation(s[i]) && seen++ == n) return s.substr(0, i);
  }
  return s;
}

void InputField::setText(std::string text) {
  text_ = characterLimit > 0 ? FirstCodePoints(text, static_cast<std::size_t>(characterLimit)) : std::move(text);
  Refresh();
}

void InputField::Focus() {
  if (!isInteractable()) return;
  // Focus moves before text input starts: another field losing it calls StopTextInput, which would
  // otherwise undo the start below.
  Engine::Current().events().SetFocus(*this, *this);
  const auto* w = GetComponent<Widget>();
  // Asked again while in edit: a phone's keyboard may have been put away meanwhile.
  Engine::Current().backend().StartTextInput(w ? w->rect() : CanvasRect{});
  if (focused_) return;
  focused_ = true;
  focusTime_ = Time::unscaledTime();
  Refresh();
}

void InputField::Unfocus() { Engine::Current().events().ClearFocus(this); }

void InputField::OnFocusLost() {
  if (!focused_) return;
  focused_ = false;
  composition_.clear();
  Engine::Current().backend().StopTextInput();
  Refresh();
  onEndEdit.Invoke();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  Unfocus();
}

void InputField::OnPointerClick(const PointerEvent&) { Focus(); }

void InputField::OnTextInput(const std::string& input) {
  composition_.clear();
  std::string added;
  for (char c : input) {
    // Drops control characters. The cast keeps the UTF-8 bytes from 0x80 up, which are negative
    // where char is signed.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) added += c;
  }
  if (characterLimit > 0) {
    const std::size_t have = CodePointCount(text_);
    const auto limit = static_cast<std::size_t>(characterLimit);
    // Only what still fits goes in: with 8 of 10 characters used, five new ones are cut to two.
    added = have >= limit ? std::string() : FirstCodePoints(added, limit - have);
  }
  if (!added.empty()) {
    text_ += added;
    onValueChanged.Invoke();
  }
  Refresh();
}

void InputField::OnTextEditing(const std::string& composition) {
  composition_ = composition;
  Refresh();
}

bool InputField::OnKey(Key key) {
  switch (key) {
    case Key::Backspace:
      // During a composition the IME edits its own text.
      if (composition_.empty() && !text_.empty()) {
        std::size_t end = text_.size() - 1;
        while (end > 0 && Continuation(text_[end])) --end;
        text_.erase(end);
        onValueChanged.Invoke();
        Refresh();
      }
      return true;
    case Key::Return:
    case Key::Escape:
      if (composition_.empty()) Unfocus();
      return true;
    default:
      return true;
  }
}

void InputField::Update() {
  Selectable::Update();
  if (focused_) Refresh();
}

void InputField::Refresh() {
  if (focused_) Engine::Current().backend().ShowTextInput(text_, composition_);
  Text* label = textComponent.Get();
  if (Text* p = placeholder.Get()) p->setEnabled(text_.empty() && composition_.empty() && !focused_);
  if (!label) return;
  std::string shown = text_;
  label->underlineBegin = shown.size();
  shown += composition_;
  label->underlineEnd = shown.size();
  // The caret blinks on real time, so it still blinks while the game is paused.
  const bool caretOn = focused_ && std::fmod(Time::unscaledTime() - focusTime_, 1.0) < 0.55;
  // Added after underlineEnd is taken, so the caret is not underlined with the composition.
  if (caretOn) shown += "|";
  label->text = std::move(shown);
}

}  // namespace platform
