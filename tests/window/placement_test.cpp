// The window's stored place and size against a screen of known size: run under xvfb-run with one
// screen of 720x1280 (see tests/CMakeLists.txt).
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "../Harness.h"
#include "FirstEvents.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/services/Settings.h"

using namespace platform;

namespace {

constexpr const char* kKeys[] = {"Settings.WindowX", "Settings.WindowY", "Settings.WindowWidth",
                                 "Settings.WindowHeight"};

struct PlacementCase {
  const char* name;
  std::optional<std::array<long long, 4>> stored;  // x, y, width, height; none: a first start
  WindowPlacement opens;                            // and what is stored at the end
  int warnings;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class WindowPlacementFromStore : public ::testing::TestWithParam<PlacementCase> {};

// 540x960, centred on the 720x1280 screen.
constexpr WindowPlacement kDefault{90, 160, 540, 960};

}  // namespace

// As the program does: the placement read from the store opens the window, and the window's
// placement at the end is stored again.
TEST_P(WindowPlacementFromStore, OpensWhereItFitsAndStoresWhatOpened) {
  const PlacementCase& c = GetParam();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Rect screen{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &screen), 0) << SDL_GetError();
  ASSERT_EQ(SDL_GetNumVideoDisplays(), 1);
  ASSERT_EQ(screen.w, 720) << "the X server's screen is not the one these cases are for";
  ASSERT_EQ(screen.h, 1280);

  std::unique_ptr<KeyValueStore> store = std::make_unique<MemoryKeyValueStore>();
  if (c.stored) {
    for (int i = 0; i < 4; ++i) store->SetInt(kKeys[i], (*c.stored)[i]);
  }
  Settings settings(store);
  settings.Reload();
  LogCapture log;
  SdlBackend::Options options;
  options.placement = settings.window();
  std::string error;
  auto window = SdlBackend::Create(options, error);
  ASSERT_TRUE(window) << error;

  const std::optional<WindowPlacement> placement = window->windowPlacement();
  ASSERT_TRUE(placement);
  EXPECT_EQ(placement->width, c.opens.width);
  EXPECT_EQ(placement->height, c.opens.height);
  EXPECT_EQ(placement->x, c.opens.x);
  EXPECT_EQ(placement->y, c.opens.y);
  settings.SetWindow(*placement);
  window.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);

  const long long expected[4] = {c.opens.x, c.opens.y, c.opens.width, c.opens.height};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(store->GetInt(kKeys[i]), expected[i]) << kKeys[i];
  int warnings = 0;
  for (const auto& line : log.lines) warnings += line.rfind("warning: ", 0) == 0;
  EXPECT_EQ(warnings, c.warnings) << (log.lines.empty() ? "" : log.lines.front());
  if (c.warnings > 0) {
    EXPECT_TRUE(log.Contains("does not fit the display (720x1280 usable); opening at 540x960"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowPlacementFromStore,
    ::testing::Values(
        PlacementCase{"FirstStart", std::nullopt, kDefault, 0},
        PlacementCase{"Normal", std::array<long long, 4>{100, 50, 360, 640}, {100, 50, 360, 640}, 0},
        PlacementCase{"TheWholeScreen", std::array<long long, 4>{0, 0, 720, 1280}, {0, 0, 720, 1280}, 0},
        PlacementCase{"TheSmallestAllowed", std::array<long long, 4>{10, 20, 180, 320}, {10, 20, 180, 320}, 0},
        // The size still fits; only the place is gone with the display it was on.
        PlacementCase{"OffEveryDisplay", std::array<long long, 4>{5000, 5000, 360, 640}, {180, 320, 360, 640}, 0},
        PlacementCase{"OnePixelTooWide", std::array<long long, 4>{0, 0, 721, 1000}, kDefault, 1},
        PlacementCase{"LargerThanTheDisplay", std::array<long long, 4>{0, 0, 5000, 5000}, kDefault, 1},
        PlacementCase{"TheLargestTheSystemMakes", std::array<long long, 4>{0, 0, 16384, 16384}, kDefault, 1},
        PlacementCase{"PastTheSystemsLimit", std::array<long long, 4>{0, 0, 16385, 16385}, kDefault, 1},
        PlacementCase{"BelowTheMinimum", std::array<long long, 4>{100, 100, 179, 320}, kDefault, 1},
        PlacementCase{"Zero", std::array<long long, 4>{0, 0, 0, 0}, kDefault, 1},
        PlacementCase{"Negative", std::array<long long, 4>{100, 100, -540, -960}, kDefault, 1},
        PlacementCase{"Absurd",
                      std::array<long long, 4>{-9223372036854775807LL, 9223372036854775807LL, 9223372036854775807LL,
                                               4000000000LL},
                      kDefault, 1}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// Under a window manager that frames the window and puts the frame at the asked place (see
// tests/window/under_wm.sh): each launch opens where the one before was left, not a title bar
// lower.
TEST(WindowManager, EachLaunchOpensWhereTheLastWasLeft) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  std::unique_ptr<KeyValueStore> store = std::make_unique<MemoryKeyValueStore>();
  Settings settings(store);
  settings.SetWindow({100, 100, 360, 640});
  for (int launch = 1; launch <= 3; ++launch) {
    settings.Reload();
    SdlBackend::Options options;
    options.placement = settings.window();
    std::string error;
    auto window = SdlBackend::Create(options, error);
    ASSERT_TRUE(window) << error;
    TakeFirstEvents(*window);
    const std::optional<WindowPlacement> placement = window->windowPlacement();
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->x, 100) << "launch " << launch;
    EXPECT_EQ(placement->y, 100) << "launch " << launch;
    settings.SetWindow(*placement);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
