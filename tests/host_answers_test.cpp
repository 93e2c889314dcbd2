// What a host that answers later (a phone's page) relies on in the portable parts: the share
// sheet shows an action's line only once its answer came, a failure in a colour of its own, and
// the text field tells the host its text, limit applied, every frame of an edit.
#include <gtest/gtest.h>

#include <regex>

#include "Harness.h"
#include "platform/engine/Engine.h"
#include "platform/sdl/DesktopShareSheet.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"

using namespace platform;

namespace {

// A host without a window that keeps what it is given: every frame's draw list, and the text
// field's calls for the keyboard.
class KeepingBackend : public HeadlessBackend {
 public:
  bool WantsDraw(bool) const override { return true; }
  void Draw(const DrawList& list) override { drawn = list; }
  void StartTextInput(const CanvasRect&) override { ++starts; }
  void ShowTextInput(const std::string& text, const std::string& composition) override {
    shown = text;
    composed = composition;
    ++shows;
  }
  void StopTextInput() override { ++stops; }

  DrawList drawn;
  std::string shown, composed;
  int starts = 0, shows = 0, stops = 0;
};

// Each request the sheet makes, held until the test answers it.
struct Asked {
  std::string kind;     // copy, save, open
  std::string subject;  // the text, the picture's bytes, or the link
  std::string name;     // the picture's file name (save)
  ShareSheetActions::Done done;
};

class HeldActions : public ShareSheetActions {
 public:
  explicit HeldActions(std::vector<Asked>& asked) : asked_(asked) {}
  void CopyText(const std::string& text, Done done) override { asked_.push_back({"copy", text, "", std::move(done)}); }
  void SavePicture(const std::string& picture, const std::string& name, Done done) override {
    asked_.push_back({"save", picture, name, std::move(done)});
  }
  void Open(const std::string* picture, const std::string& link, Done done) override {
    asked_.push_back({"open", picture ? *picture : link, "", std::move(done)});
  }

 private:
  std::vector<Asked>& asked_;
};

// The sheet over an empty scene, given the held actions, with a picture shared.
struct SheetFixture {
  SheetFixture() {
    engine.services().language = "en";
    folder.Write("screenshot.png", kPicture);
    auto owned = std::make_unique<DesktopShareSheet>(engine, DesktopShareSheet::Settings{}, std::make_unique<HeldActions>(asked));
    sheet = owned.get();
    engine.services().share = std::move(owned);
    Share();
  }
  void Share() { sheet->Share({"On Plimbo, My score is 12!", "https://example.com/p", folder.File("screenshot.png")}); }
  // The status line as drawn: its colour, or nothing when no text under the card reads `line`.
  std::optional<Color> Drawn(const std::string& line) {
    engine.Iterate();
    for (const DrawList::Layer& layer : backend.drawn.screen) {
      for (const TextItem& t : layer.texts) {
        if (t.text == line) return t.color;
      }
    }
    return std::nullopt;
  }

  static constexpr const char* kPicture = "\x89PNG\r\n\x1a\n not decoded here";
  LogCapture log;
  TempFolder folder{"plimbo-answers"};
  KeepingBackend backend;
  Engine engine{backend};
  std::vector<Asked> asked;
  DesktopShareSheet* sheet = nullptr;
};

bool SameColour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

TEST(ShareSheetAnswers, ALineOnlyOnceTheAnswerCameAndAFailureNeverInTheColourOfASuccess) {
  struct Case {
    DesktopShareSheet::Action action;
    const char* kind;
    std::string subject;
  };
  const Case cases[] = {
      {DesktopShareSheet::Action::CopyText, "copy", "On Plimbo, My score is 12! https://example.com/p"},
      {DesktopShareSheet::Action::SavePicture, "save", SheetFixture::kPicture},
      {DesktopShareSheet::Action::Open, "open", SheetFixture::kPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SheetFixture f;
    f.sheet->Do(c.action);
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0].kind, c.kind);
    EXPECT_EQ(f.asked[0].subject, c.subject) << "the exact text, or the picture as it was shared";
    f.engine.Iterate();
    EXPECT_EQ(f.sheet->status(), "") << "no line while the host has not answered";

    f.asked[0].done({true, "できました", "It worked"});
    const std::optional<Color> success = f.Drawn("It worked");
    ASSERT_TRUE(success) << "the answer's line, in the game's language";

    f.sheet->Do(c.action);
    EXPECT_FALSE(f.Drawn("It worked")) << "a second press clears the first answer's line";
    f.asked[1].done({false, "できませんでした", "It failed"});
    const std::optional<Color> failure = f.Drawn("It failed");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(SameColour(*failure, *success));
  }
}

TEST(ShareSheetAnswers, APictureIsSavedUnderTheDesktopsNameAndALateAnswerForAClosedSheetIsDropped) {
  SheetFixture f;
  f.sheet->Do(DesktopShareSheet::Action::SavePicture);
  ASSERT_EQ(f.asked.size(), 1u);
  EXPECT_TRUE(std::regex_match(f.asked[0].name, std::regex(R"(plimbo-\d{8}-\d{6}\.png)"))) << f.asked[0].name;

  f.sheet->Do(DesktopShareSheet::Action::Close);
  f.Share();
  f.asked[0].done({true, "保存しました", "Saved"});
  EXPECT_FALSE(f.Drawn("Saved")) << "the answer belongs to the sheet shared before";
  EXPECT_TRUE(f.sheet->isOpen());
  EXPECT_EQ(f.sheet->status(), "");
}

TEST(TextFieldHost, TheHostIsToldTheFieldsTextWithItsLimitAndCompositionOnlyWhileInEdit) {
  LogCapture log;
  KeepingBackend backend;
  Engine engine(backend);
  GameObject& canvas = engine.scene().CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& o = engine.scene().CreateObject("Name", &canvas);
  o.AddComponent<Image>().Place({0.5f, 0.5f}, {600, 120});
  auto& field = o.AddComponent<InputField>();
  field.characterLimit = 16;
  engine.Iterate();
  auto send = [&](InputEvent::Kind kind, std::string text) {
    InputEvent e;
    e.kind = kind;
    e.text = std::move(text);
    engine.QueueInput(e);
    engine.Iterate();
  };

  ASSERT_TRUE(QueueClick(engine, "Canvas/Name"));
  engine.Iterate();
  ASSERT_TRUE(field.isFocused());
  EXPECT_EQ(backend.starts, 1);
  send(InputEvent::Kind::TextInput, "abcdefghijklmnopq");
  EXPECT_EQ(backend.shown, "abcdefghijklmnop") << "16 characters: the 17th is the host's to drop";
  send(InputEvent::Kind::TextEditing, "に");
  EXPECT_EQ(backend.shown, "abcdefghijklmnop");
  EXPECT_EQ(backend.composed, "に");

  ASSERT_TRUE(QueueClick(engine, "Canvas/Name"));
  engine.Iterate();
  EXPECT_EQ(backend.starts, 2) << "a press on the field in edit asks for the keyboard again";
  EXPECT_TRUE(field.isFocused());

  const int shows = backend.shows;
  engine.Iterate();
  EXPECT_GT(backend.shows, shows) << "told every frame of the edit";
  field.Unfocus();
  engine.Iterate();
  EXPECT_EQ(backend.stops, 1);
  const int after = backend.shows;
  engine.Iterate();
  EXPECT_EQ(backend.shows, after) << "nothing once the edit is over";
}
