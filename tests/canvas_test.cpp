// The window's canvas draws a shape it has seen for a while from textures made for it (turned
// ellipses by angle, rounded boxes from disc quarters, ellipses and texts in their own colour).
// Those must look like the shape drawn the first time, by outline, and must not keep growing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/sdl/SdlCanvas.h"

using namespace platform;

namespace {

constexpr int kW = 540, kH = 960;
constexpr float kPx = 1.0f / 96;  // one pixel in world units, with a view 10 units high

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    canvas_ = std::make_unique<SdlCanvas>(renderer_, PLIMBO_ASSETS_DIR);
  }
  void TearDown() override {
    canvas_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }

  std::vector<Uint8> Draw(const DrawList& list) {
    canvas_->Draw(list, kW, kH);
    FrameImage image;
    EXPECT_TRUE(canvas_->ReadPixels(image));
    return image.rgba;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlCanvas> canvas_;
};

// Pixels of `a` with no pixel of `b` within one pixel of them that is near in every channel: an
// edge one pixel off does not count (SDL's triangles cover a pixel more on some sides than the
// textures, which follow the geometry exactly), a shape turned the wrong way or missing does.
int FarApart(const std::vector<Uint8>& a, const std::vector<Uint8>& b) {
  auto near = [&](int x, int y, int u, int v) {
    const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4, j = (static_cast<std::size_t>(v) * kW + u) * 4;
    for (int c = 0; c < 3; ++c) {
      if (std::abs(a[i + c] - b[j + c]) > 85) return false;
    }
    return true;
  };
  int far = 0;
  for (int y = 1; y + 1 < kH; ++y) {
    for (int x = 1; x + 1 < kW; ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy) {
        for (int dx = -1; dx <= 1 && !matched; ++dx) matched = near(x, y, x + dx, y + dy);
      }
      if (!matched) ++far;
    }
  }
  return far;
}

}  // namespace

TEST_F(CanvasTest, ShapesDrawnFromTheirOwnTexturesLookAsTheyDidByOutline) {
  static const Shape circle = Shape::Circle(), rounded = Shape::Rounded(0.3f), rect = Shape::Rect(),
                     pill = Shape::Rounded(0.5f);
  DrawList list;
  list.background = {0.3f, 0.5f, 0.8f, 1};
  list.cameraCenter = {0, 0};
  list.viewHeight = 10;
  // On whole pixels, so that what differs is how edges are drawn, not where.
  auto at = [](int x, int y) { return Vec2{static_cast<float>(x) * kPx, static_cast<float>(y) * kPx}; };
  // A wing-sized ellipse at an angle whose sign shows.
  list.world.push_back({&circle, at(-120, 200), at(60, 24), 30, {1, 1, 1, 1}});
  list.world.push_back({&circle, at(120, 200), at(60, 24), -65, {0.9f, 0.2f, 0.2f, 0.8f}});
  // An edged bar, a translucent pane, a large ellipse and a small disc.
  DrawItem bar{&rounded, at(0, 0), at(300, 50), 0, {0.8f, 0.45f, 0.0f, 1}};
  bar.edgeColor = {0, 0, 0, 1};
  bar.edgeWidth = 4 * kPx;
  list.world.push_back(bar);
  list.world.push_back({&rect, at(-150, -200), at(120, 300), 0, {1, 1, 1, 0.3f}});
  list.world.push_back({&circle, at(100, -250), at(300, 140), 0, {0.2f, 0.7f, 0.3f, 1}});
  list.world.push_back({&circle, at(0, 300), at(40, 40), 0, {1, 0.85f, 0.2f, 1}});
  DrawList::Layer& layer = list.AddLayer();
  layer.shapes.push_back({&pill, {540, 300}, {420, 120}, 0, {0.9f, 0.9f, 0.95f, 1}});
  list.AddText(layer).SetCentred("Share シェア", {540, 300}, 56, {0.2f, 0.2f, 0.3f, 1});

  const std::vector<Uint8> first = Draw(list);
  std::vector<Uint8> later;
  for (int frame = 0; frame < 120; ++frame) later = Draw(list);
  const std::size_t bytes = canvas_->TextureBytes();
  EXPECT_LE(FarApart(first, later), 60) << "of " << kW * kH << " pixels";
  for (int frame = 0; frame < 120; ++frame) Draw(list);
  EXPECT_EQ(canvas_->TextureBytes(), bytes) << "a frame like the one before makes no textures";

  // Turned the other way, the wing must not match: the test sees the angle's sign.
  list.world[0].rotation = -30;
  const std::vector<Uint8> mirrored = Draw(list);
  EXPECT_GT(FarApart(later, mirrored), 200);
}

TEST_F(CanvasTest, AShapeThatKeepsChangingSizeGetsNoTextureForEachSize) {
  static const Shape circle = Shape::Circle();
  DrawList list;
  list.background = {0, 0, 0, 1};
  list.viewHeight = 10;
  Draw(list);
  const std::size_t bytes = canvas_->TextureBytes();
  for (int frame = 0; frame < 60; ++frame) {
    list.world.clear();
    const float size = static_cast<float>(20 + frame) * kPx;
    list.world.push_back({&circle, {0, 0}, {size, size}, 0, {1, 1, 1, 0.9f}});
    list.world.push_back({&circle, {1, 1}, {size * 2, size}, static_cast<float>(frame * 7), {1, 1, 1, 1}});
    Draw(list);
  }
  // The shared circles by power of two may be made; one for each of 60 sizes may not.
  EXPECT_LT(canvas_->TextureBytes() - bytes, std::size_t{512 * 512 * 4});
}
