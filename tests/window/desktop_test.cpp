// The desktop's conventions in a real window: run under xvfb-run (see tests/CMakeLists.txt).
#include <SDL.h>
#include <gtest/gtest.h>

#include "../GameHarness.h"
#include "platform/sdl/ControllerVibrator.h"
#include "platform/sdl/SdlBackend.h"
#include "presentation/VibrationPlayer.h"
#include "ui/SettingsPanel.h"

using namespace platform;
using Toggle = Settings::Toggle;

namespace {

// The Game scene in a window, past its first play.
struct WindowGame {
  WindowGame() {
    std::string error;
    window = SdlBackend::Create({}, error);
    if (!window) throw std::runtime_error(error);
    engine = std::make_unique<Engine>(*window);
    engine->services().assets = std::make_unique<AssetStore>(PLIMBO_ASSETS_DIR);
    // Set before the scene loads, so that the scene already finds it when it starts.
    engine->services().store->SetInt("IsFirstPlay", 0);
    RegisterGameContent(*engine);
    engine->LoadScene("Game");
    Frames(3);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Iterate();
  }
  // A key as the window system delivers it.
  void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    // Key events carry the window they belong to; this names the one that has the keyboard focus.
    e.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
    SDL_PushEvent(&e);
    // SDL_PushEvent only queues the event, so the game sees the key once frames run.
    Frames(2);
  }
  Settings& settings() { return engine->services().settings; }
  GameState state() { return GameManager::Instance()->GetCurrentState(); }

  LogCapture log;
  std::unique_ptr<SdlBackend> window;
  // Declared after the window it is built on, so it is destroyed first, while the window still
  // exists. The log comes before both and outlives them.
  std::unique_ptr<Engine> engine;
};

}  // namespace

TEST(DesktopWindow, F11AndAltReturnGoFullScreenAndBackAndTheChoiceIsKept) {
  WindowGame g;
  ASSERT_FALSE(g.window->fullScreen());
  g.Key(SDLK_F11);
  EXPECT_TRUE(g.window->fullScreen());
  // Read from the store itself, since the window's state alone would not show that the choice was
  // saved.
  EXPECT_EQ(g.engine->services().store->GetInt("Settings.FullScreen"), 1);
  g.Key(SDLK_RETURN, KMOD_LALT);
  EXPECT_FALSE(g.window->fullScreen());
  EXPECT_FALSE(g.settings().Get(Toggle::FullScreen));
  EXPECT_EQ(g.state(), GameState::Start) << "neither key is a tap";
}

TEST(DesktopWindow, TheKeyboardAloneTogglesASettingInThePanel) {
  WindowGame g;
  g.Key(SDLK_s);
  ASSERT_TRUE(SettingsPanel::Instance()->isOpen());
  // Moves the selection to the Music row, which the next Return switches from on to off.
  g.Key(SDLK_DOWN);
  g.Key(SDLK_RETURN);
  EXPECT_FALSE(g.settings().Get(Toggle::Music));
  g.Key(SDLK_ESCAPE);
  EXPECT_FALSE(SettingsPanel::Instance()->isOpen());
  // The Escape that closed the panel must not also count as a request to quit.
  EXPECT_FALSE(g.engine->quitRequested());
}

namespace {
// File scope, because SDL takes the rumble callback as a plain function pointer that cannot
// capture a test's local.
int rumbles = 0;
int SDLCALL CountRumble(void*, Uint16, Uint16) {
  ++rumbles;
  return 0;
}
}  // namespace

TEST(DesktopWindow, AControllerPluggedInWhileRunningTapsPausesAndRumblesOnlyWhenAllowed) {
  WindowGame g;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.name = "Test pad";
  desc.Rumble = CountRumble;
  // Returns a device index, or a negative number on failure. The index is not the instance ID,
  // which is why the lookup below converts it.
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  g.Frames(3);
  // Finds only joysticks that are already open, so a non-null result proves the game opened the
  // pad during the frames above.
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(stick, nullptr) << "the game opened the controller when it came";
  // Frames run between press and release because a virtual button's state is picked up on SDL's
  // next joystick update; setting both at once would lose the press.
  auto press = [&](SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(stick, button, SDL_PRESSED);
    g.Frames(2);
    SDL_JoystickSetVirtualButton(stick, button, SDL_RELEASED);
    g.Frames(2);
  };
  press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(g.state(), GameState::Play) << "the south button taps";
  press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(g.state(), GameState::Pause);
  press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(g.state(), GameState::Play);

  // As the program does: a connected controller takes the pulses.
  g.engine->services().vibrator = std::make_unique<ControllerVibrator>();
  // Drops any rumble from the presses above, so the counts below belong to the two calls alone.
  rumbles = 0;
  VibrationPlayer::Vibrate(VibrationType::Normal);
  EXPECT_EQ(rumbles, 1);
  g.settings().Set(Toggle::Vibration, false);
  VibrationPlayer::Vibrate(VibrationType::Normal);
  EXPECT_EQ(rumbles, 1) << "no rumble while vibration is off";
  SDL_JoystickDetachVirtual(index);
  g.Frames(2);
}
