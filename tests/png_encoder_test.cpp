// The PNG encoder of the pictures the game draws itself: what it writes, an image library reads
// back to the same pixels, a picture of one block and of several.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/services/PngEncoder.h"

namespace {
std::vector<std::uint8_t> Pattern(int w, int h) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                               static_cast<std::uint8_t>((x + y) * 3), static_cast<std::uint8_t>(255 - x - y)});
    }
  }
  return rgba;
}
}  // namespace

TEST(PngEncoder, AnImageLibraryReadsBackTheSamePixels) {
  // 3 x 2 fits one stored block; 150 x 150 (90,150 bytes of rows) takes two, past 65,535.
  for (const auto [w, h] : {std::pair{3, 2}, std::pair{150, 150}}) {
    const std::vector<std::uint8_t> rgba = Pattern(w, h);
    const std::string png = platform::EncodePng(w, h, rgba);
    ASSERT_FALSE(png.empty());
    SDL_Surface* read = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
    ASSERT_NE(read, nullptr) << IMG_GetError();
    SDL_Surface* rgba32 = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(read);
    ASSERT_NE(rgba32, nullptr);
    EXPECT_EQ(rgba32->w, w);
    EXPECT_EQ(rgba32->h, h);
    std::vector<std::uint8_t> back;
    for (int y = 0; y < h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(rgba32->pixels) + y * rgba32->pitch;
      back.insert(back.end(), row, row + w * 4);
    }
    SDL_FreeSurface(rgba32);
    EXPECT_EQ(back, rgba) << w << " x " << h;
  }
}

TEST(PngEncoder, PixelsOfAnotherSizeAreNoPicture) {
  EXPECT_TRUE(platform::EncodePng(2, 2, std::vector<std::uint8_t>(15)).empty());
  EXPECT_TRUE(platform::EncodePng(0, 2, {}).empty());
}
