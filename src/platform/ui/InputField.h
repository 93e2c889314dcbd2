#pragma once

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Listeners.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

namespace platform {

// A one-line text field. A click gives it the keyboard: typed text and the IME's committed text go
// in up to `characterLimit` characters (Unicode code points, so a kana counts as one); the IME's
// composition shows underlined after the text until it is committed. Backspace deletes the last
// character; Return or a press elsewhere ends the edit with the text as it stands, Escape ends it
// with the text as it was when the edit began. While it has the keyboard, no key reaches the game
// (Space is no tap).
class InputField : public Selectable, public PointerClickHandler, public TextReceiver {
 public:
  // The label that shows the text (left-aligned reads best) and the one shown while it is empty.
  Ref<Text> textComponent;
  Ref<Text> placeholder;
  int characterLimit = 0;  // 0: no limit
  Action onValueChanged;
  Action onEndEdit;

  const std::string& text() const { return text_; }
  // Replaces the text, cut to the limit; raises no event.
  void setText(std::string text);
  const std::string& composition() const { return composition_; }
  bool isFocused() const { return focused_; }
  void Focus();
  void Unfocus();

  void Update() override;
  void OnDisable() override;
  void OnPointerClick(const PointerEvent& event) override;
  void OnTextInput(const std::string& text) override;
  void OnTextEditing(const std::string& composition) override;
  bool OnKey(Key key) override;
  void OnFocusLost() override;

 private:
  void Refresh();
  std::string text_;
  std::string composition_;
  std::string beforeEdit_;  // what Escape gives back
  bool focused_ = false;
  double focusTime_ = 0;
};

// UTF-8 helpers for text limits: code points in `s`, and `s` cut to its first `n` code points.
std::size_t CodePointCount(const std::string& s);
std::string FirstCodePoints(const std::string& s, std::size_t n);

}  // namespace platform
