// Checks that a PNG exists, has the expected shape and is not one flat colour.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <set>

// Loads the image, samples each fourth pixel of each fourth row, and exits 0 if at least two
// colours turn up and the shape is near 9:16, 1 if loading or a check fails, 2 on wrong usage.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_check FILE\n");
    return 2;
  }
  SDL_Surface* loaded = IMG_Load(argv[1]);
  if (!loaded) {
    std::fprintf(stderr, "png_check: cannot read %s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  std::set<Uint32> colours;
  for (int y = 0; y < s->h; y += 4) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; x += 4) colours.insert(row[x]);
  }
  std::printf("%s: %dx%d, %zu colours sampled\n", argv[1], s->w, s->h, colours.size());
  // Squared to lose the sign, the tolerance is |9h - 16w| < h / 10: at 1920 tall, widths 1069 to
  // 1091 pass and 1068 fails.
  const bool portrait = s->h * 9 == s->w * 16 || (s->h * 9 - s->w * 16) * (s->h * 9 - s->w * 16) < s->h * s->h / 100;
  SDL_FreeSurface(s);
  if (colours.size() < 2) {
    std::fprintf(stderr, "png_check: the picture is one flat colour\n");
    return 1;
  }
  if (!portrait) {
    std::fprintf(stderr, "png_check: the picture is not 9:16\n");
    return 1;
  }
  return 0;
}
