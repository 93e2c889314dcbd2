#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Backend.h"
#include "platform/render/DrawList.h"

typedef struct _TTF_Font TTF_Font;

namespace platform {

// Encodes a frame as a PNG file; safe on any thread (it uses no renderer).
bool WritePngFile(const FrameImage& image, const std::string& path);

// The largest 9:16 rectangle centred in an output of w x h pixels.
SDL_Rect FitPortrait(int w, int h);

// Draws a frame's DrawList with an SDL renderer straight onto the output at its real pixel size:
// the world, then the screen layers; every shape with a one-pixel soft edge, and text rendered by
// SDL_ttf at the exact pixel size it is shown at (and kept as a texture while it is shown), so
// it stays crisp in any window.
class SdlCanvas {
 public:
  SdlCanvas(SDL_Renderer* renderer, std::string assetsFolder);
  ~SdlCanvas();
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  void Draw(const DrawList& list, int outputW, int outputH);
  // Copies the 9:16 view of what was drawn last.
  bool ReadPixels(FrameImage& out);
  SDL_Rect viewport() const { return viewport_; }

  // What the last frame cost the renderer: the shapes and texts it drew (the view's fill
  // counted as one), the draw calls they took and the pixels those covered (a pixel written
  // twice counts twice).
  struct DrawStats {
    int items = 0;
    int calls = 0;
    double pixels = 0;
  };
  const DrawStats& lastDrawStats() const { return stats_; }
  // What the kept textures (glyphs, shapes, pictures) hold, at four bytes a texel.
  std::size_t TextureBytes() const;

 private:
  // A text as glyph coverage, in white to be tinted when drawn (`white`) and, for a text drawn
  // in one colour for a while, in that colour (`baked`): a software renderer blends an
  // untinted copy several times faster. Either is made when first needed.
  struct TextTexture {
    SDL_Texture* white = nullptr;
    SDL_Texture* baked = nullptr;
    SDL_Color bakedColor{};
    SDL_Color drawn{};  // the colour it was last drawn in, since `drawnSince`
    long drawnSince = 0;
    int w = 0, h = 0;
    int ascent = 0;
    int underlineX0 = 0, underlineX1 = 0;
    int pixels = 0;  // the size it was rendered at, after any shrinking to fit
    int wrap = 0;
    bool lines = false;
    long used = 0;
  };
  void DrawItem(const platform::DrawItem& item, float cx, float cy, float scale, float originX, float originY,
                bool smooth);
  void FillPolygon(const Vec2* points, int count, Vec2 center, SDL_Color color);
  void FillPolygonSmooth(const Vec2* points, int count, SDL_Color color);
  // An axis-aligned rectangle in target pixels, its edges covered by area.
  void FillUprightRect(float x0, float y0, float x1, float y1, SDL_Color color);
  // The same with rounded corners, on whole pixels; false when the corners' size has no texture
  // yet, and nothing was drawn.
  bool FillUprightRounded(float x0, float y0, float x1, float y1, float radius, SDL_Color color);
  // An ellipse texture of exactly w x h for `color`: in that colour once it has held, else white
  // and `tinted`; null for a size not drawn in enough frames yet.
  SDL_Texture* SteadyEllipse(int w, int h, SDL_Color color, bool& tinted);
  static void SetTint(SDL_Texture* texture, SDL_Color color, bool tinted);
  // A small ellipse turned by `degrees`, from a texture for its size and angle; false when there
  // is none (yet), and nothing was drawn.
  bool TurnedEllipse(float px, float py, float w, float h, float degrees, SDL_Color color);
  void DrawText(const TextItem& item, float scale);
  // The item's text at `size` (reference units) instead of its own. A rim (outline > 0) keeps
  // exactly that size and has no underline: it follows a text already fitted and measured.
  TextTexture* RenderText(const TextItem& item, float scale, float size, int outline, SDL_Color color);
  // What to copy for `t` drawn in `color`, and whether it still needs tinting.
  SDL_Texture* TextIn(TextTexture& t, const TextItem& item, int outline, SDL_Color color, bool& tinted);
  SDL_Texture* MakeText(const TextItem& item, const TextTexture& t, int outline, SDL_Color color, int* w, int* h);
  TTF_Font* Font(int pixels, bool bold, int outline);
  void Trim();
  SDL_Texture* Picture(const std::string& path);
  SDL_Texture* EncodedPicture(const Shape& shape);
  SDL_Texture* CircleTexture(float drawnPixels);
  SDL_Texture* ExactCircle(int w, int h, SDL_Color tint);
  // All of `texture` (w x h) one texel to a pixel, centred on (cx, cy) to the nearest pixel.
  void CopyCentred(SDL_Texture* texture, float cx, float cy, int w, int h);
  // A texture of `surface`, which it frees, blended when drawn.
  SDL_Texture* BlendedTexture(SDL_Surface* surface);
  bool BoxFromTexture(const platform::DrawItem& item, const Shape& shape, float px, float py, float w, float h,
                      float edge, SDL_Color color);

  SDL_Renderer* renderer_;
  std::string assets_;
  static constexpr int kCircleLevels = 8;  // 8 to 1024 pixels across
  SDL_Texture* circles_[kCircleLevels] = {};
  SDL_Rect viewport_{0, 0, 0, 0};
  std::unordered_map<std::string, SDL_Texture*> pictures_;
  // Pictures from memory come and go (a share's thumbnail): dropped once unused for a while.
  struct Encoded {
    SDL_Texture* texture = nullptr;
    long used = 0;
  };
  std::unordered_map<std::string, Encoded> encoded_;
  // Large ellipses by their exact pixel size, kept while drawn.
  std::unordered_map<std::uint64_t, Encoded> exactCircles_;
  // The colours each size of ellipse was drawn in lately (a few: the rings of a target share
  // sizes with other things), and since when each has been drawn in every frame.
  struct TintHistory {
    struct Tint {
      SDL_Color color{};
      long since = 0;
      long used = -1;
    };
    std::array<Tint, 4> tints{};
    long used = -1;
    // How many frames in a row `color` has now been drawn in.
    long Steady(SDL_Color color, long frame);
  };
  std::unordered_map<std::uint64_t, TintHistory> tints_;
  // Small upright boxes by pixel size and corner radius, likewise.
  std::unordered_map<std::uint64_t, Encoded> boxes_;
  // Small turned ellipses by pixel size and whole degree, white to be tinted, likewise.
  std::unordered_map<std::uint64_t, Encoded> turned_;
  // Sizes drawn lately, in a table of fixed size: a texture of its own is made only for a size
  // drawn in several frames. A shape that grows or shrinks has a new size in every frame (an
  // outlined one two, the rim's and the inside's, a frame apart), and a texture for each would
  // cost a fill of all its pixels and a cache entry, to be used once or twice.
  class SeenSizes {
   public:
    static constexpr int kFrames = 4;
    bool Settled(std::uint64_t key, long frame) {
      Entry& e = table_[(key * 0x9E3779B97F4A7C15ull) >> 56];
      if (e.key != key) {
        e = {key, frame, 1};
        return false;
      }
      if (frame > e.frame) {
        e.frame = frame;
        if (e.frames < kFrames) ++e.frames;
      }
      return e.frames >= kFrames;
    }

   private:
    struct Entry {
      std::uint64_t key = ~std::uint64_t{0};
      long frame = 0;
      int frames = 0;
    };
    std::array<Entry, 256> table_{};
  };
  SeenSizes seenSizes_;
  Uint32 shapeFormat_ = SDL_PIXELFORMAT_RGBA32;
  std::unordered_map<int, TTF_Font*> fonts_;
  std::unordered_map<std::string, TextTexture> texts_;
  std::vector<Vec2> outline_, inset_;  // reused by every shape of every frame
  std::string textKey_;  // reused: a key is made for every text of every frame
  long frame_ = 0;
  DrawStats stats_;
  std::future<void> fontSearch_;
};

}  // namespace platform
