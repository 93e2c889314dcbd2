// A window under a manager that frames it, on a screen of 1280x1024 (see tests/CMakeLists.txt):
// the whole frame, title bar and all, lies on the screen, whatever size was asked for.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "FirstEvents.h"
#include "platform/sdl/SdlBackend.h"

using namespace platform;

namespace {

struct FitCase {
  const char* name;
  int width, height;                        // the size the program asks for
  std::optional<WindowPlacement> stored;    // where the last session left it
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FramedWindowFits : public ::testing::TestWithParam<FitCase> {};

// The one window the test has open.
SDL_Window* OpenWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  }
  return nullptr;
}

}  // namespace

TEST_P(FramedWindowFits, TheWholeFrameLiesOnTheScreen) {
  const FitCase& c = GetParam();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Rect screen{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0) << SDL_GetError();
  ASSERT_EQ(screen.w, 1280) << "the X server's screen is not the one these cases are for";
  ASSERT_EQ(screen.h, 1024);
  SdlBackend::Options options;
  options.width = c.width;
  options.height = c.height;
  options.placement = c.stored;
  std::string error;
  auto window = SdlBackend::Create(options, error);
  ASSERT_TRUE(window) << error;
  TakeFirstEvents(*window);
  SDL_Window* sdl = OpenWindow();
  ASSERT_TRUE(sdl);
  int top = 0, left = 0, bottom = 0, right = 0;
  ASSERT_EQ(SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right), 0) << SDL_GetError();
  ASSERT_GT(top, 0) << "no title bar: the window manager is not framing windows";
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_GE(x - left, 0);
  EXPECT_GE(y - top, 0);
  EXPECT_LE(x + w + right, 1280);
  EXPECT_LE(y + h + bottom, 1024) << "the frame is " << w + left + right << "x" << h + top + bottom << " at "
                                  << x - left << "," << y - top;
  // Shrunk, if at all, to the shape asked for: the view is not cropped.
  EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(c.width) / c.height, 0.01);
  const std::optional<WindowPlacement> placement = window->windowPlacement();
  ASSERT_TRUE(placement);
  EXPECT_EQ(placement->height, h) << "the size stored for next time is not the one shown";
  window.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

INSTANTIATE_TEST_SUITE_P(
    WindowManager, FramedWindowFits,
    ::testing::Values(
        // The stage editor's window, taller than the screen: it opens at the screen's height.
        FitCase{"TheEditorsSize", 720, 1280, std::nullopt},
        // The game's default size fits with room to spare.
        FitCase{"TheGamesSize", 540, 960, std::nullopt},
        // A stored size of the screen's whole height, which fits only without a title bar.
        FitCase{"AStoredSizeOfTheWholeHeight", 540, 960, WindowPlacement{300, 0, 576, 1024}},
        // A stored place whose bottom would be off screen once framed.
        FitCase{"AStoredPlaceAtTheBottom", 540, 960, WindowPlacement{100, 400, 360, 640}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });
