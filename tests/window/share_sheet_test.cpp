// The desktop share sheet in a real window: run under xvfb-run (see tests/CMakeLists.txt).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "../Harness.h"
#include "platform/engine/Engine.h"
#include "platform/sdl/DesktopShareSheet.h"
#include "platform/sdl/SdlBackend.h"

using namespace platform;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A window, an engine with nothing in its scene but the sheet, and a picture to share. The
// data folder's name is one that a shell would take apart.
struct SheetHarness {
  SheetHarness() {
    std::string error;
    window = SdlBackend::Create({}, error);
    if (!window) throw std::runtime_error(error);
    engine = std::make_unique<Engine>(*window);
    engine->services().language = "en";
    std::filesystem::create_directories(data);
    picture = data / "screenshot.png";
    // Drawn and captured by the window itself: a real PNG of a real frame, written off the
    // main thread and reported in a later frame.
    bool written = false;
    engine->RequestCapture(picture.string(), [&written](bool ok) { written = ok; });
    for (int i = 0; i < 300 && !written; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      engine->Iterate();
    }
    if (!written) throw std::runtime_error("the window could not capture a frame");
    DesktopShareSheet::Settings settings;
    settings.picturesFolder = (folder.path() + "/Pictures");
    settings.opener = folder.File("opener.sh");
    folder.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/opened.txt\"\n");
    std::filesystem::permissions(settings.opener, std::filesystem::perms::owner_all);
    auto owned = std::make_unique<DesktopShareSheet>(*engine, settings);
    sheet = owned.get();
    engine->services().share = std::move(owned);
  }
  // A click in the middle of an action's button, as the mouse makes it.
  void Click(DesktopShareSheet::Action action) {
    const Vec2 c = sheet->ButtonRect(action).Center();
    for (auto kind : {InputEvent::Kind::PointerDown, InputEvent::Kind::PointerUp}) {
      InputEvent e;
      e.kind = kind;
      e.position = {c.x / kCanvasWidth, c.y / kCanvasHeight};
      engine->QueueInput(e);
    }
    engine->Iterate();
  }
  std::vector<std::filesystem::path> Saved() const {
    std::vector<std::filesystem::path> files;
    const auto dir = std::filesystem::path(folder.path()) / "Pictures" / "Plimbo";
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& f : std::filesystem::directory_iterator(dir)) files.push_back(f.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  LogCapture log;
  TempFolder folder{"plimbo-sheet"};
  std::filesystem::path data = std::filesystem::path(folder.path()) / "my data; touch pwned $(touch pwned2)";
  std::filesystem::path picture;
  std::unique_ptr<SdlBackend> window;
  std::unique_ptr<Engine> engine;
  DesktopShareSheet* sheet = nullptr;
};

const std::string kText = "Plimboで12点取った! 超えられる？ https://example.com/p #Plimbo #tovik";

}  // namespace

TEST(ShareSheet, CopyTextPutsTheComposedTextOnTheSystemClipboard) {
  SheetHarness h;
  h.sheet->Share({kText, std::nullopt, h.picture.string()});
  ASSERT_TRUE(h.sheet->isOpen());
  h.Click(DesktopShareSheet::Action::CopyText);
  char* clip = SDL_GetClipboardText();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(std::string(clip), kText);
  SDL_free(clip);
  EXPECT_EQ(h.log.Count("share sheet: copied the text to the clipboard"), 1);
  EXPECT_TRUE(h.sheet->isOpen());
}

TEST(ShareSheet, SavePictureWritesANewFileForEveryShareAndNeverReplacesOne) {
  SheetHarness h;
  const std::string original = ReadFile(h.picture);
  ASSERT_EQ(original.substr(1, 3), "PNG");
  h.sheet->Share({kText, std::nullopt, h.picture.string()});
  // The sheet keeps the picture as it was shared, whatever a later capture writes over it.
  std::ofstream(h.picture, std::ios::binary) << "overwritten";
  h.Click(DesktopShareSheet::Action::SavePicture);
  h.sheet->Share({kText, std::nullopt, h.picture.string()});
  h.Click(DesktopShareSheet::Action::SavePicture);
  const auto saved = h.Saved();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(ReadFile(saved[0]) == original || ReadFile(saved[1]) == original);
  for (const auto& f : saved) {
    EXPECT_EQ(f.extension(), ".png");
    EXPECT_TRUE(h.log.Contains("share sheet: saved the picture as " + f.string())) << f;
  }
}

TEST(ShareSheet, OpenStartsTheOpenerWithThePathAsOneArgumentNoShellBetween) {
  SheetHarness h;
  h.sheet->Share({kText, std::nullopt, h.picture.string()});
  h.Click(DesktopShareSheet::Action::Open);
  const std::string opened = h.folder.File("opened.txt");
  for (int i = 0; i < 300 && ReadFile(opened).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    h.engine->Iterate();
  }
  EXPECT_EQ(ReadFile(opened), "1\n" + h.picture.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned2"));
  EXPECT_TRUE(h.log.Contains("share sheet: opened " + h.picture.string()));
}

// The sheet says how the opening went once the opener has ended, not "Opening…" for as long as
// it stays up.
TEST(ShareSheet, TheStatusSaysHowTheOpeningWentWhenTheOpenerEnds) {
  for (const int exitStatus : {0, 3}) {
    SheetHarness h;
    h.folder.Write("opener.sh", "#!/bin/sh\nexit " + std::to_string(exitStatus) + "\n");
    h.sheet->Share({kText, std::nullopt, h.picture.string()});
    // Said at once; the opener may well have ended within that same frame.
    h.Click(DesktopShareSheet::Action::Open);
    for (int i = 0; i < 300 && h.sheet->status() == "Opening…"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      h.engine->Iterate();
    }
    EXPECT_EQ(h.sheet->status(), exitStatus == 0 ? "Opened" : "Could not open it") << "exit " << exitStatus;
  }
}

TEST(ShareSheet, EscapeOrCloseTakesItDownAndPressesBehindItNeverReachTheGame) {
  SheetHarness h;
  h.sheet->Share({kText, std::nullopt, h.picture.string()});
  InputEvent key;
  key.kind = InputEvent::Kind::KeyDown;
  key.key = Key::Escape;
  h.engine->QueueInput(key);
  h.engine->Iterate();
  EXPECT_FALSE(h.sheet->isOpen());
  EXPECT_FALSE(h.engine->quitRequested()) << "the Escape that closed the sheet also quit the game";
  h.sheet->Share({kText, std::nullopt, std::nullopt});
  // Without a picture there is nothing to save or open.
  EXPECT_EQ(h.sheet->actions(), (std::vector{DesktopShareSheet::Action::CopyText, DesktopShareSheet::Action::Close}));
  h.Click(DesktopShareSheet::Action::Close);
  EXPECT_FALSE(h.sheet->isOpen());
  EXPECT_EQ(h.log.Count("share sheet: closed"), 2);
}
