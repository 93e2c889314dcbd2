// Every text the stage editor draws is at least 12 pixels tall in its window at the default size
// (720 x 1280), in both languages: the editor is walked through its states (each obstacle kind
// selected, a refused value, the questions, picking a height, a refused name), and each text is
// measured as the canvas draws it: a line that does not fit its width is drawn smaller.
//
// The editor starts its proofs as processes of this program (--editor-check ...); here each search
// answers at once that the stage fails at 12.3, which the status line says, as one more text.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/EditorMain.h"
#include "platform/Backend.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Widget.h"

using namespace platform;

namespace {

constexpr int kWindowWidth = 720;
constexpr float kScale = kWindowWidth / kCanvasWidth;  // the canvas drawn into the window

// The font the game draws with: PLIMBO_FONT, else the first of fontconfig's fonts for Japanese
// sans-serif text that has kana and kanji, a proportional one before a fixed-width one.
std::string FontFile() {
  if (const char* setting = std::getenv("PLIMBO_FONT"); setting && *setting) return setting;
  std::string proportional, fixed;
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
    for (int i = 0; i < set->nfont && proportional.empty(); ++i) {
      FcChar8* file = nullptr;
      FcCharSet* chars = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch) continue;
      if (!FcCharSetHasChar(chars, 0x3042) || !FcCharSetHasChar(chars, 0x6F22)) continue;
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
      (spacing < FC_DUAL ? proportional : fixed) = reinterpret_cast<const char*>(file);
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return proportional.empty() ? fixed : proportional;
}

class Measure {
 public:
  explicit Measure(std::string file) : file_(std::move(file)) {}
  ~Measure() {
    for (auto& [pixels, font] : fonts_) TTF_CloseFont(font);
  }
  // The pixel size `item` is drawn at in the window, as the canvas reckons it.
  int Pixels(const TextItem& item) {
    int pixels = std::max(1, static_cast<int>(std::lround(item.size * kScale)));
    const bool lines = item.maxWidth > 0 || item.text.find('\n') != std::string::npos;
    const int fit = item.fitWidth > 0 ? static_cast<int>(item.fitWidth * kScale) : 0;
    if (!lines && fit > 0) {
      int w = 0, h = 0;
      if (TTF_SizeUTF8(Font(pixels), item.text.c_str(), &w, &h) == 0 && w > fit) pixels = std::max(1, pixels * fit / w);
    }
    return pixels;
  }

 private:
  TTF_Font* Font(int pixels) {
    TTF_Font*& f = fonts_[pixels];
    if (!f) {
      f = TTF_OpenFont(file_.c_str(), pixels);
      if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    }
    return f;
  }
  std::string file_;
  std::map<int, TTF_Font*> fonts_;
};

// What the editor is given each frame: a key, or a click at a canvas point (y up).
struct Step {
  std::optional<editor::KeyPress> key;
  std::optional<Vec2> click;
};

// The window: draws nothing, hands the frame's click in, and measures every text it is given.
class MeasuringWindow : public Backend {
 public:
  MeasuringWindow(const long& frame, const std::map<long, Step>& steps, const std::function<void(const DrawList&)>& seen)
      : frame_(frame), steps_(steps), seen_(seen) {}
  const char* name() const override { return "measuring"; }
  float FrameSeconds() override { return 1.0f / 60.0f; }
  void PollEvents(std::vector<InputEvent>& out) override {
    const auto it = steps_.find(frame_);
    if (it == steps_.end() || !it->second.click || polled_ == frame_) return;
    polled_ = frame_;
    for (const auto kind : {InputEvent::Kind::PointerDown, InputEvent::Kind::PointerUp}) {
      InputEvent e;
      e.kind = kind;
      e.position = {it->second.click->x / kCanvasWidth, it->second.click->y / kCanvasHeight};
      out.push_back(e);
    }
  }
  bool WantsDraw(bool) const override { return true; }
  void Draw(const DrawList& list) override { seen_(list); }

 private:
  const long& frame_;
  const std::map<long, Step>& steps_;
  const std::function<void(const DrawList&)>& seen_;
  long polled_ = -1;
};

editor::KeyPress Key(int code, bool ctrl = false) {
  editor::KeyPress k;
  k.code = code;
  k.ctrl = ctrl;
  return k;
}

// The walk through the editor's states, a step every few frames; once for each language.
std::map<long, Step> Walk() {
  using editor::KeyPress;
  std::vector<Step> order;
  const Vec2 inStage{380, 900}, xField{910, 1118}, nameField{580, 1870};
  for (int language = 0; language < 2; ++language) {
    order.push_back({});  // nothing selected
    for (int kind = '1'; kind <= '5'; ++kind) {
      order.push_back({Key(kind), {}});
      order.push_back({{}, inStage});           // placed, and selected: its fields
      order.push_back({{}, xField});            // a value refused where it was typed
      order.push_back({Key('q'), {}});
      order.push_back({Key(KeyPress::kReturn), {}});
      order.push_back({Key(KeyPress::kEscape), {}});
      order.push_back({Key(KeyPress::kDelete), {}});
    }
    order.push_back({Key('h'), {}});            // picking a height
    order.push_back({Key(KeyPress::kEscape), {}});
    order.push_back({Key('s', true), {}});      // the save's question: not proven
    order.push_back({Key(KeyPress::kEscape), {}});
    order.push_back({Key('1'), {}});
    order.push_back({{}, inStage});
    order.push_back({Key(KeyPress::kEscape), {}});
    order.push_back({Key(KeyPress::kEscape), {}});  // leaving with a change: the question
    order.push_back({Key(KeyPress::kEscape), {}});
    order.push_back({{}, nameField});           // a name the folder cannot hold
    order.push_back({Key('.'), {}});
    order.push_back({Key('/'), {}});
    order.push_back({Key(KeyPress::kReturn), {}});
    order.push_back({Key(KeyPress::kEscape), {}});
    // The longest name a stage may have, 64 characters, typed and taken.
    order.push_back({{}, nameField});
    for (int i = 0; i < 8; ++i) order.push_back({Key(KeyPress::kBackspace), {}});
    for (int i = 0; i < 64; ++i) order.push_back({Key("mw_"[i % 3]), {}});
    order.push_back({Key(KeyPress::kReturn), {}});
    if (language == 1) order.push_back({Key(KeyPress::kEscape), {}});  // refused, 64 more being too long
    order.push_back({Key('l'), {}});
  }
  std::map<long, Step> steps;
  long frame = 10;
  for (const Step& s : order) {
    steps[frame] = s;
    frame += 6;
  }
  return steps;
}

}  // namespace

TEST(EditorTexts, EveryTextIsAtLeast12PixelsAtTheDefaultSize) {
  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  const std::string font = FontFile();
  ASSERT_FALSE(font.empty()) << "no font installed";
  Measure measure(font);
  const std::map<long, Step> steps = Walk();
  long frame = -1;
  bool answered = false;
  std::map<std::string, int> smallest;  // each text at the smallest size it was drawn at
  const std::function<void(const DrawList&)> seen = [&](const DrawList& list) {
    for (const DrawList::Layer& layer : list.screen) {
      for (const TextItem& t : layer.texts) {
        if (t.text.empty()) continue;
        answered = answered || t.text.starts_with("Impassable");
        const int pixels = measure.Pixels(t);
        auto [it, added] = smallest.emplace(t.text, pixels);
        if (!added) it->second = std::min(it->second, pixels);
      }
    }
  };
  editor::EditorOptions options;
  options.stage = "L2_Gates";
  options.assets = PLIMBO_ASSETS_DIR;
  options.lang = "en";
  // Then a while for the proof's answer, which comes in its own time.
  const long walked = steps.rbegin()->first + 10;
  options.frames = walked + 300;
  editor::Host host;
  int windows = 0;
  host.window = [&](int width, int height, std::string&) -> std::unique_ptr<Backend> {
    ++windows;
    EXPECT_EQ(width, 720);  // the size this test measures at
    EXPECT_EQ(height, 1280);
    return std::make_unique<MeasuringWindow>(frame, steps, seen);
  };
  host.takeKeys = [&] {
    ++frame;
    if (frame > walked && !answered) SDL_Delay(20);
    std::vector<editor::KeyPress> keys;
    if (const auto it = steps.find(frame); it != steps.end() && it->second.key) keys.push_back(*it->second.key);
    return keys;
  };
  host.shiftHeld = [] { return false; };
  ASSERT_EQ(editor::RunWindow(options, host), 0);
  EXPECT_EQ(windows, 1);
  EXPECT_GE(frame, options.frames) << "the editor left before the walk ended";
  // Both languages, the questions and a refusal were seen: the walk reached what it is for.
  for (const char* expected : {"Stage editor", "ステージエディター", "Discard", "保存しない", "Save anyway?", "Impassable"}) {
    bool found = false;
    for (const auto& [text, pixels] : smallest) found = found || text.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << "no text holding \"" << expected << "\" was drawn";
  }
  for (const auto& [text, pixels] : smallest) EXPECT_GE(pixels, 12) << "\"" << text << "\"";
}

int main(int argc, char** argv) {
  // The editor's proofs run as this program; they are not what is tested here.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--editor-check") == 0) {
      std::puts(R"({"passable": false, "failHeight": 12.3})");
      return 0;
    }
    if (std::strncmp(argv[i], "--", 2) == 0 && std::strncmp(argv[i], "--gtest", 7) != 0) return 3;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
