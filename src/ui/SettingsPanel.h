#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/Settings.h"

namespace platform {
class Button;
class Image;
class Text;
}  // namespace platform

// A text in both languages.
struct Wording {
  const char* ja;
  const char* en;
};

// The settings panel: a column of rows over a veil, on a canvas of its own above everything else.
// It opens from the title and from the pause screen only, never in play. While it is open it owns
// the keyboard and the controller: Up/Down (or Tab, Shift+Tab) move between rows, Return, Space
// or the south button change the row, Left/Right set a switch off/on or step the language, and
// Escape, the east button or S closes it. A press anywhere on it is its own, never a tap of the
// game: presses outside the card close it.
class SettingsPanel : public platform::Component {
 public:
  enum class RowKind { Toggle, Language, Close };
  struct Row {
    RowKind kind = RowKind::Close;
    platform::Settings::Toggle toggle{};
    Wording label{};
    platform::Ref<platform::Button> button;
    platform::Ref<platform::Image> back;      // the row's fill, lit while focused
    platform::Ref<platform::Text> text;       // the row's name
    platform::Ref<platform::Text> value;      // the language's name (language rows)
    platform::Ref<platform::Image> track;     // a switch (toggle rows)
    platform::Ref<platform::Image> knob;
  };

  // Set by the scene: what is shown and hidden, and the texts that have no row.
  platform::Ref<platform::GameObject> content;
  platform::Ref<platform::Text> title;
  platform::Ref<platform::Text> hint;
  std::vector<Row> rows;

  // The panel of the loaded scene, or null.
  static SettingsPanel* Instance();
  // Whether the state of the game lets the panel open: on the title and while paused.
  static bool MayOpen();

  bool isOpen() const { return open_; }
  // Opens when MayOpen(); focus goes to the first row.
  void Open();
  void Close();
  // What a press, Return or Space does to a row.
  void Activate(std::size_t row);
  void Step(std::size_t row, int direction);
  std::size_t focus() const { return focus_; }

  void Start() override;
  void Update() override;
  void OnRemove() override;

 private:
  bool OnKey(const platform::InputEvent& event);
  void MoveFocus(int by);
  void Refresh();
  void ApplyLanguage();

  bool open_ = false;
  std::size_t focus_ = 0;
  int filter_ = 0;
  std::string languageAtOpen_;
};

// Everything a desktop player expects that is not a control of its own: the cursor is hidden in
// play and shown otherwise; a controller's Start pauses play and resumes from the pause; S or the
// controller's Back opens the settings where they may open.
class DesktopControls : public platform::Component {
 public:
  void Update() override;
  void OnDisable() override;

 private:
  std::optional<bool> cursorShown_;
};
