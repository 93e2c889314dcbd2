/*
 * Checks the player's settings from the store up to the screen: which entries survive a wipe, how
 * stored choices and one-run overrides read back, how the settings panel keeps its input from the
 * game, and what reduced motion may change. Most tests drive a whole engine: they queue input, run
 * frames, then read the panel, the settings, the store or the scene, so queued input shows no
 * effect until a frame has run. The panel tests count calls of the game's input action, so a key
 * or press that leaks through shows up as a tap. Comparisons of two runs reseed the shared random
 * generator for each run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GameHarness.h"
#include "app/AutoPlayer.h"
#include "platform/core/Random.h"
#include "platform/render/Particles.h"
#include "platform/services/Settings.h"
#include "platform/sdl/DesktopShareSheet.h"
#include "platform/services/SqliteStore.h"
#include "platform/ui/Graphic.h"
#include "score/ScoreManager.h"
#include "ui/SettingsPanel.h"

using namespace platform;
using Toggle = Settings::Toggle;

namespace {

std::unique_ptr<KeyValueStore> OpenStore(const std::string& file) {
  auto store = SqliteStore::Open(file);
  // Throwing here ends the test with the file's path in the message, instead of a null store being
  // dereferenced later on.
  if (!store) throw std::runtime_error("cannot open " + file);
  return store;
}

}  // namespace

TEST(SettingsStore, TheWipeKeepsExactlyTheKeysWithThePrefixInEveryStore) {
  TempFolder folder;
  // Factories, so that each store is made just before its turn and both meet the same checks. The
  // second one holds folder by reference, so folder has to outlive the loop.
  const std::vector<std::function<std::unique_ptr<KeyValueStore>()>> stores = {
      [] { return std::make_unique<MemoryKeyValueStore>(); },
      [&] { return OpenStore(folder.File("store.sqlite")); },
  };
  for (std::size_t i = 0; i < stores.size(); ++i) {
    auto store = stores[i]();
    // Near misses around the prefix: "Settings." is the prefix with nothing after it and must
    // stay, while "Settings" is one character short of it and must go.
    for (const char* key : {"Settings.Music", "Settings.", "Settings", "settings.Music", "SettingsXMusic", "HighScore", "Id"}) {
      store->SetInt(key, 1);
    }
    store->DeleteAllExcept("Settings.");
    for (const char* kept : {"Settings.Music", "Settings."}) EXPECT_TRUE(store->Has(kept)) << i << " " << kept;
    // Not a pattern: case counts and '.' is no wildcard.
    for (const char* gone : {"Settings", "settings.Music", "SettingsXMusic", "HighScore", "Id"}) {
      EXPECT_FALSE(store->Has(gone)) << i << " " << gone;
    }
  }
}

TEST(Settings, ChoicesOutliveARestartAndTheFirstPlayWipeWhileOverridesAreNeverStored) {
  TempFolder folder;
  const std::string file = folder.File("store.sqlite");
  {
    // The block stands for one launch. Its engine, and the store on the file with it, are gone at
    // the closing brace, before the second launch opens the same file.
    EngineHarness h;
    Services& s = h.engine.services();
    s.store = OpenStore(file);
    // Settings are read from the store on Reload, so swapping the store has to be followed by one.
    s.settings.Reload();
    s.settings.Set(Toggle::Music, false);
    s.settings.Set(Toggle::ReducedMotion, true);
    s.settings.SetLanguage(Settings::Language::English);
    // As --mute and --lang ja do for one run.
    s.settings.Override(Toggle::SoundEffects, false);
    // The override differs from the English stored just above, so the second launch can tell which
    // of the two reached the file.
    s.settings.OverrideLanguage(Settings::Language::Japanese);
    EXPECT_FALSE(s.settings.Get(Toggle::SoundEffects));
    EXPECT_EQ(s.settings.SpokenLanguage(), "ja");
    // A witness for the wipe: its key lacks the prefix, so its absence later proves the wipe ran.
    // Without it, settings that survived would prove nothing.
    s.store->SetFloat("HighScore", 12);
  }
  // The next launch is a first play (no "IsFirstPlay" yet): the Game scene wipes the saved data.
  GameHarness h([&](Services& s) {
    s.store = OpenStore(file);
    s.settings.Reload();
  });
  KeyValueStore& store = *h.engine.services().store;
  EXPECT_FALSE(store.Has("HighScore")) << "the wipe ran";
  // The first pass sees the values loaded before the scene's wipe. The second reloads them from
  // the wiped store, and so shows that the entries themselves are still there.
  for (int launch = 0; launch < 2; ++launch) {
    Settings& settings = h.engine.services().settings;
    if (launch == 1) settings.Reload();
    EXPECT_FALSE(settings.Get(Toggle::Music)) << launch;
    EXPECT_TRUE(settings.Get(Toggle::ReducedMotion)) << launch;
    EXPECT_EQ(settings.language(), Settings::Language::English) << launch;
    EXPECT_TRUE(settings.Get(Toggle::SoundEffects)) << launch << ": an override is not stored";
  }
}

TEST(Settings, AStoredEntryThatIsNoneOfItsValuesReadsAsTheDefault) {
  std::unique_ptr<KeyValueStore> store = std::make_unique<MemoryKeyValueStore>();
  // Neither 0 nor 1, so it counts as no choice and Music stays on. The text "0" below would read
  // as off if it were converted to a number.
  store->SetInt("Settings.Music", 7);
  store->SetString("Settings.Vibration", "0");
  // The one well-formed entry, which shows that bad neighbours do not spoil a good one.
  store->SetInt("Settings.FullScreen", 1);
  store->SetString("Settings.Language", "fr");
  store->SetInt("Settings.WindowX", 10);  // a placement without its size is none
  Settings settings(store);
  settings.Reload();
  EXPECT_TRUE(settings.Get(Toggle::Music));
  EXPECT_TRUE(settings.Get(Toggle::Vibration)) << "a text is not a switch";
  EXPECT_TRUE(settings.Get(Toggle::FullScreen));
  EXPECT_FALSE(settings.Get(Toggle::ReducedMotion));
  EXPECT_EQ(settings.language(), Settings::Language::System);
  EXPECT_FALSE(settings.window());
}

namespace {

// The Game scene on its title, with a counter on the game's input action.
struct PanelHarness : GameHarness {
  // Set before the scene loads, because a missing "IsFirstPlay" makes the Game scene treat the
  // launch as a first play and wipe the store.
  PanelHarness() : GameHarness([](Services& s) { s.store->SetInt("IsFirstPlay", 0); }) {
    // The callback writes through this, so the subscription is a member. Members go before the
    // GameHarness base, hence while the engine still exists.
    counting = input().Subscribe([this] { ++taps; });
  }
  SettingsPanel& panel() { return *SettingsPanel::Instance(); }
  // Inside this struct Key names the method, which is why the parameter's type is qualified. A
  // call queues one key-down, with no key-up, and runs one frame.
  void Key(platform::Key key, bool shift = false) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.key = key;
    e.shift = shift;
    engine.QueueInput(e);
    Frames(1);
  }
  void Click(Vec2 canvas) {
    Send(InputEvent::Kind::PointerDown, canvas);
    Send(InputEvent::Kind::PointerUp, canvas);
    Frames(1);
  }
  // Gives the canvas position that Click takes. The path has to name an existing part with a
  // Widget, as nothing is checked for null.
  Vec2 CenterOf(const char* path) {
    return Part("SettingsCanvas", path)->GetComponent<Widget>()->rect().Center();
  }
  Settings& settings() { return engine.services().settings; }
  int taps = 0;
  platform::Subscription counting;
};

}  // namespace

TEST(SettingsPanel, TheKeyboardAloneMovesTogglesAndClosesWithoutAFlapOrAQuit) {
  PanelHarness h;
  h.Key(Key::S);
  ASSERT_TRUE(h.panel().isOpen());
  // Focus starts on row 0, so Down reaches Music in row 1. Tab goes on to Vibration and Shift+Tab
  // comes back, and the two Ups further down go from row 1 to 0 and then round to the last.
  h.Key(Key::Down);
  h.Key(Key::Return);
  EXPECT_FALSE(h.settings().Get(Toggle::Music));
  EXPECT_EQ(h.engine.services().store->GetInt("Settings.Music"), 0) << "stored at once";
  h.Key(Key::Tab);
  h.Key(Key::Space);
  EXPECT_FALSE(h.settings().Get(Toggle::Vibration));
  h.Key(Key::Tab, true);
  h.Key(Key::Right);
  EXPECT_TRUE(h.settings().Get(Toggle::Music)) << "Right sets a switch on";
  h.Key(Key::Up);
  h.Key(Key::Up);
  EXPECT_EQ(h.panel().focus(), h.panel().rows.size() - 1) << "moving up from the first row wraps to the last";
  h.Key(Key::Escape);
  EXPECT_FALSE(h.panel().isOpen());
  EXPECT_FALSE(h.engine.quitRequested()) << "Escape closed the panel only";
  EXPECT_EQ(h.taps, 0) << "Space was the panel's";
  EXPECT_EQ(h.state(), GameState::Start);
}

TEST(SettingsPanel, APressAnywhereOnItIsNeverAFlapAndOneOutsideTheCardCloses) {
  PanelHarness h;
  ASSERT_TRUE(QueueClick(h.engine, "TitleCanvas/TitlePanel/SettingsButton"));
  h.Frames(1);
  ASSERT_TRUE(h.panel().isOpen()) << "the gear opens it";
  EXPECT_EQ(h.taps, 0) << "nor is the gear's press a flap";
  const Vec2 row = h.CenterOf("SettingsContent/SettingsCard/SoundEffects");
  h.Click(row);
  EXPECT_FALSE(h.settings().Get(Toggle::SoundEffects));
  const Vec2 card = h.CenterOf("SettingsContent/SettingsCard/SettingsTitle");
  // Beside the title text but still on the card, where there is nothing to switch. The point {60,
  // 60} below lies outside the card.
  h.Click({card.x - 400, card.y});
  EXPECT_TRUE(h.panel().isOpen()) << "the card keeps its presses";
  h.Click({60, 60});
  EXPECT_FALSE(h.panel().isOpen()) << "a press on the veil closes";
  EXPECT_EQ(h.taps, 0);
  EXPECT_EQ(h.state(), GameState::Start);
  // The control for the zero counts above: the same kind of press does reach the game once the
  // panel is gone.
  h.Tap();
  EXPECT_EQ(h.state(), GameState::Play) << "once closed, presses are taps again";
}

TEST(SettingsPanel, OpensOnTheTitleAndThePauseScreenButNeverInPlay) {
  PanelHarness h;
  h.Tap();
  ASSERT_EQ(h.state(), GameState::Play);
  h.Key(Key::S);
  h.Key(Key::PadBack);
  // Calling Open directly shows that the panel itself refuses during play, and not just the keys
  // that lead to it.
  h.panel().Open();
  EXPECT_FALSE(h.panel().isOpen());
  h.Key(Key::P);
  ASSERT_EQ(h.state(), GameState::Pause);
  ASSERT_TRUE(QueueClick(h.engine, "PauseCanvas/UIPause/SettingsButton"));
  h.Frames(1);
  EXPECT_TRUE(h.panel().isOpen());
  EXPECT_EQ(h.state(), GameState::Pause) << "the gear's press does not resume";
  h.Key(Key::PadEast);
  EXPECT_FALSE(h.panel().isOpen());
  EXPECT_EQ(h.state(), GameState::Pause);
  h.Key(Key::PadStart);
  EXPECT_EQ(h.state(), GameState::Play) << "a controller's Start resumes";
  h.Key(Key::PadStart);
  EXPECT_EQ(h.state(), GameState::Pause) << "and pauses";
}

TEST(SettingsPanel, ALanguageChangeShowsOnThePanelAtOnceAndOnTheTitleWhenItCloses) {
  PanelHarness h;
  h.settings().SetSystemLanguage("ja");
  // The harness is already built, so both are set by hand: the system language behind the System
  // choice, and the language the services currently use.
  h.engine.services().language = "ja";
  h.Key(Key::S);
  // Looks the part up on every call, so the test holds whether the panel rewrites its text or
  // rebuilds its parts.
  auto title = [&] { return h.Part("SettingsCanvas", "SettingsContent/SettingsCard/SettingsTitle")->GetComponent<Text>()->text; };
  EXPECT_EQ(title(), "設定");
  while (h.panel().rows[h.panel().focus()].kind != SettingsPanel::RowKind::Language) h.Key(Key::Down);
  h.Key(Key::Left);  // System, back to English
  EXPECT_EQ(h.settings().language(), Settings::Language::English);
  EXPECT_EQ(title(), "Settings");
  h.Key(Key::Escape);
  // The title follows the new language only after the panel has closed, so it gets frames to do
  // so, and its caption is looked up afterwards.
  h.Frames(2);
  const GameObject* caption = h.Part("TitleCanvas", "TitlePanel/TapToStart");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetComponent<Text>()->text, "Tap to start");
}

TEST(SettingsPanel, ItsKeyHintsShowWhereThereAreKeysAndNotOnATouchOnlyDevice) {
  struct Case {
    bool touchOnly;
    const char* language;
    const char* hint;
  };
  const Case cases[] = {
      {false, "en", "↑↓ Select   Enter Change   Esc Close"},
      {false, "ja", "↑↓ 選ぶ　Enter 切り替え　Esc 閉じる"},
      {true, "en", ""},
      {true, "ja", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.touchOnly ? ", touch only" : ", with keys"));
    PanelHarness h;
    h.backend.SetTouchOnly(c.touchOnly);
    h.engine.services().language = c.language;
    // Opened by the gear and not by S, since a touch-only device has no keys. The device kind and
    // language are set first, so that the panel opens with them.
    ASSERT_TRUE(QueueClick(h.engine, "TitleCanvas/TitlePanel/SettingsButton"));
    h.Frames(1);
    ASSERT_TRUE(h.panel().isOpen());
    EXPECT_EQ(h.Part("SettingsCanvas", "SettingsContent/SettingsCard/SettingsHint")->GetComponent<Text>()->text, c.hint);
  }
}

TEST(ReducedMotion, TheCameraShakesAsEverForTheGameButIsDrawnStill) {
  struct Run {
    std::vector<Vec3> places;
    std::vector<Vec2> drawn;
    float next = 0;  // the shared generator's next number afterwards
  };
  auto shake = [](bool reduced) {
    GameHarness h;
    h.engine.services().settings.Set(Toggle::ReducedMotion, reduced);
    // Seeded after the scene is built, so both runs start the shake from the same point of the
    // generator.
    Random::Seed(11);
    h.cameraController().Shake();
    Run run;
    for (int i = 0; i < 30; ++i) {
      h.Frames(1);
      const Vec3 p = h.cameraObject().transform().position();
      // The position is what the game sees, and position plus drawOffset is what the view shows.
      // With reduced motion the offset cancels the shake: a camera pushed to x = 0.25 needs an
      // offset of -0.25 to be drawn at 0.
      const Vec2 offset = h.cameraObject().GetComponent<Camera>()->drawOffset;
      run.places.push_back(p);
      run.drawn.push_back({p.x + offset.x, p.y + offset.y});
    }
    // One draw more or fewer during the shake would shift the sequence, so an equal next number
    // shows that both runs drew equally often.
    run.next = Random::Value();
    return run;
  };
  const Run normal = shake(false), reduced = shake(true);
  EXPECT_EQ(normal.places, reduced.places) << "what the obstacles and the screen-out test see is the same";
  EXPECT_EQ(normal.next, reduced.next) << "the shake drew the same numbers";
  bool moved = false;
  for (const Vec2& d : normal.drawn) moved |= d.x != 0;
  EXPECT_TRUE(moved) << "without reduced motion the view shakes";
  for (const Vec2& d : reduced.drawn) {
    EXPECT_NEAR(d.x, 0, 1e-5);
    // Compared with the first frame and not with 0, as the camera's resting height need not be 0.
    // The tolerance covers rounding in the sum of position and offset.
    EXPECT_NEAR(d.y, reduced.drawn.front().y, 1e-5);
  }
}

TEST(ReducedMotion, HalfTheParticlesAndNoFlashes) {
  struct Case {
    bool flash, reduced;
    std::size_t particles;
  };
  // Emitting 10 gives 10 normally and 5 when reduced. A flash is all or nothing: 10 or 0.
  for (const Case c : {Case{false, false, 10}, Case{false, true, 5}, Case{true, false, 10}, Case{true, true, 0}}) {
    EngineHarness h;
    h.engine.services().settings.Set(Toggle::ReducedMotion, c.reduced);
    auto& ps = h.scene().CreateObject("Burst").AddComponent<ParticleSystem>();
    // Leaves Emit as the only source of particles to count.
    ps.playOnAwake = false;
    ps.flash = c.flash;
    ps.Emit(10);
    EXPECT_EQ(ps.particleCount(), c.particles) << "flash " << c.flash << ", reduced " << c.reduced;
  }
}

TEST(ReducedMotion, TheSameSeedAndTapsGiveTheSameRun) {
  auto play = [](bool reduced) {
    // Seeded before the harness, unlike in the shake test, so that whatever the scene draws while
    // loading repeats as well.
    Random::Seed(3);
    GameHarness h([reduced](Services& s) { s.settings.Set(Toggle::ReducedMotion, reduced); });
    AutoPlayer autoplayer;
    int gameOvers = 0;
    GameState last = h.state();
    for (int i = 0; i < 4000; ++i) {
      autoplayer.Step(h.engine);
      h.Frames(1);
      // Counts entries into GameOver, not the frames spent there.
      if (h.state() == GameState::GameOver && last != GameState::GameOver) ++gameOvers;
      last = h.state();
    }
    const ScoreManager* score = ScoreManager::Instance();
    // The braces are evaluated left to right, so the generator is drawn from last, after
    // everything else has been read. Index 0 is the score, which the check below relies on.
    return std::vector<double>{score->score(), score->maxHeight(), h.playerObject().transform().position().y,
                               static_cast<double>(gameOvers), static_cast<double>(h.state()), Random::Value()};
  };
  const auto normal = play(false);
  EXPECT_GT(normal[0], 2) << "the run broke lines, so there were shakes and bursts";
  EXPECT_EQ(play(true), normal);
}

namespace {

// What comes between the title's share sheet and the panel: Escape on the sheet, then S, in the
// same frame or apart, and an S the sheet took first.
struct AfterSheetCase {
  const char* name;
  bool escapeAndSInOneFrame;
  bool sWhileTheSheetIsUp;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const AfterSheetCase& c, std::ostream* os) { *os << c.name; }

class PanelAfterTheShareSheet : public ::testing::TestWithParam<AfterSheetCase> {};

}  // namespace

TEST_P(PanelAfterTheShareSheet, TakesItsKeysAndPressesOnceTheSheetIsDown) {
  const AfterSheetCase& c = GetParam();
  // Declared before the harness so that it is destroyed after it: the folder outlives the engine
  // that saves pictures there.
  TempFolder folder{"plimbo-panel-share"};
  PanelHarness h;
  h.engine.services().dataFolder = folder.path();
  auto sheet = std::make_unique<DesktopShareSheet>(h.engine, DesktopShareSheet::Settings{});
  // Taken before the move. Moving the unique_ptr leaves the sheet at its address, so the reference
  // stays good as long as the services keep this sheet.
  DesktopShareSheet& shown = *sheet;
  h.engine.services().share = std::move(sheet);
  ASSERT_TRUE(QueueClick(h.engine, "TitleCanvas/TitlePanel/ShareButton"));
  // The title's picture goes to the disk on a worker, and the sheet waits for it.
  for (int i = 0; i < 400 && !shown.isOpen(); ++i) {
    // The worker runs in real time while frames do not, hence the sleep. 400 rounds of 5 ms allow
    // at least 2 s before the test gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    h.Frames(1);
  }
  ASSERT_TRUE(shown.isOpen());
  if (c.sWhileTheSheetIsUp) {
    h.Key(Key::S);
    EXPECT_FALSE(h.panel().isOpen()) << "the sheet is modal: its keys are its own";
  }
  if (c.escapeAndSInOneFrame) {
    // Only queues Escape. The Key call after it queues S and runs the frame, so the sheet has to
    // close and the panel open within that one frame.
    h.PressKey(Key::Escape);
    h.Key(Key::S);
  } else {
    h.Key(Key::Escape);
    h.Key(Key::S);
  }
  ASSERT_FALSE(shown.isOpen());
  ASSERT_TRUE(h.panel().isOpen());
  h.Key(Key::Down);
  h.Key(Key::Return);
  EXPECT_FALSE(h.settings().Get(Toggle::Music)) << "the panel's keys";
  h.Click(h.CenterOf("SettingsContent/SettingsCard/SoundEffects"));
  EXPECT_FALSE(h.settings().Get(Toggle::SoundEffects)) << "the panel's presses";
  EXPECT_FALSE(h.engine.quitRequested());
  EXPECT_EQ(h.taps, 0);
}

// The last argument names each test after its case, so a name may hold only letters, digits and
// underscores and has to be unique.
INSTANTIATE_TEST_SUITE_P(
    Orders, PanelAfterTheShareSheet,
    ::testing::Values(AfterSheetCase{"EscapeThenSApart", false, false}, AfterSheetCase{"EscapeAndSInOneFrame", true, false},
                      AfterSheetCase{"SFirstTakenByTheSheet", false, true}),
    [](const ::testing::TestParamInfo<AfterSheetCase>& info) { return std::string(info.param.name); });
