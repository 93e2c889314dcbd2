#include "platform/sdl/SdlCanvas.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#ifndef PLIMBO_PACKED_FONT
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/CaptureWriter.h"

namespace platform {
namespace {

// Circle textures by size, each twice the one before: a circle is drawn from the smallest that is
// at least its size, so its one-texel soft rim comes out about one pixel wide at any size.
constexpr int kCircleSmallest = 8;
constexpr int kSmallShapePixels = 96 * 96;
constexpr float kBoxTextureMaxPixels = kSmallShapePixels;
constexpr std::size_t kTextCacheSize = 256;  // textures kept before unused ones go
constexpr long kTextKeepFrames = 90;
// Small shapes' textures (36 KiB at most) are kept far longer: the same effects come back every
// few seconds, and making their textures again each time is a fill of every pixel and a heap
// allocation in the middle of play.
constexpr long kSmallShapeKeepFrames = 60 * 60;
constexpr std::size_t kFontCacheSize = 24;  // sizes open at once (a window being resized makes many)

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// How much of the pixel at (dx, dy) an ellipse of half-axes a, b covers, the point given in units
// of the half-axes: the distance to the rim in pixels, to first order (how far the ellipse's
// equation is from 1, over how fast it changes there), as a one-pixel ramp.
float EllipseCover(float dx, float dy, float a, float b) {
  const float f = std::sqrt(dx * dx + dy * dy);
  const float grad = f > 1e-6f ? std::sqrt(dx * dx / (a * a) + dy * dy / (b * b)) / f : 1.0f / std::max(a, b);
  return std::clamp((1.0f - f) / grad + 0.5f, 0.0f, 1.0f);
}

// Into a 32-bit surface of any channel order; for textures made once, not for every frame.
void PutPixel(SDL_Surface* s, int x, int y, SDL_Color c) {
  auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
  row[x] = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
}

void RoundedOutline(Vec2 half, float radius, std::vector<Vec2>& out) {
  out.clear();
  radius = std::min({radius, half.x, half.y});
  // As few segments as keep each arc within a quarter pixel of the true one: a small shape's
  // corners need two or three, and every segment is triangles a software renderer fills.
  const float step = radius > 0.25f ? std::acos(1.0f - 0.25f / radius) * 2.0f : kPi;
  const int kSegments = std::clamp(static_cast<int>(std::ceil(kPi * 0.5f / step)), 1, 8);
  const Vec2 centers[4] = {{half.x - radius, half.y - radius},
                           {-half.x + radius, half.y - radius},
                           {-half.x + radius, -half.y + radius},
                           {half.x - radius, -half.y + radius}};
  for (int corner = 0; corner < 4; ++corner) {
    for (int i = 0; i <= kSegments; ++i) {
      const float a = (corner * 90.0f + 90.0f * i / kSegments) * kDeg2Rad;
      out.push_back({centers[corner].x + std::cos(a) * radius, centers[corner].y + std::sin(a) * radius});
    }
  }
}

// The unit direction that moves a corner's two edges (normals n0, n1) by the same distance, and
// what that distance is divided by along it (capped, so a sharp corner does not shoot out).
struct Mitre {
  Vec2 direction;
  float divisor;
};
Mitre CornerMitre(Vec2 n0, Vec2 n1) {
  Vec2 m = n0 + n1;
  const float ml = m.Length();
  m = ml > 1e-6f ? m * (1.0f / ml) : n1;
  return {m, std::max(0.35f, m.x * n1.x + m.y * n1.y)};
}

// The convex outline `in` moved inward by `d` pixels along each corner's mitre; false when
// nothing is left inside.
bool InsetConvex(const std::vector<Vec2>& in, float d, std::vector<Vec2>& out) {
  out.clear();
  const int count = static_cast<int>(in.size());
  float area = 0;
  for (int i = 0; i < count; ++i) {
    const Vec2 a = in[i], b = in[(i + 1) % count];
    area += a.x * b.y - b.x * a.y;
  }
  if (std::abs(area) * 0.5f <= d * d) return false;
  const float inward = area > 0 ? 1.0f : -1.0f;
  auto normal = [&](Vec2 a, Vec2 b) {
    const Vec2 e = b - a;
    const float len = e.Length();
    if (len <= 1e-6f) return Vec2{0, 0};
    return Vec2{-e.y / len * inward, e.x / len * inward};
  };
  for (int i = 0; i < count; ++i) {
    const Vec2 p = in[i];
    const Vec2 n0 = normal(in[(i + count - 1) % count], p), n1 = normal(p, in[(i + 1) % count]);
    const Mitre m = CornerMitre(n0, n1);
    out.push_back(p + m.direction * (d / m.divisor));
  }
  return true;
}

#ifndef PLIMBO_PACKED_FONT
// Kana and kanji that any font meant for Japanese has.
bool CoversJapanese(FcCharSet* set) {
  return set && FcCharSetHasChar(set, 0x3042) && FcCharSetHasChar(set, 0x30A2) && FcCharSetHasChar(set, 0x6F22);
}
#endif

// The font every text is drawn with, chosen once per process: the file named by the setting
// PLIMBO_FONT when it opens, else the installed font fontconfig ranks first for Japanese sans-serif
// text that really has kana and kanji, else any installed font (with one error line saying that
// Japanese will not show), else none (one error line; text is not drawn).
struct FontChoice {
  std::string path;  // empty: no font
  int index = 0;     // face in a collection file
  bool japanese = false;
};

FontChoice FindFont() {
  const char* setting = std::getenv("PLIMBO_FONT");
  if (setting && *setting) {
    if (TTF_Font* f = TTF_OpenFont(setting, 16)) {
      const bool ja = TTF_GlyphIsProvided32(f, 0x3042) && TTF_GlyphIsProvided32(f, 0x6F22);
      TTF_CloseFont(f);
      if (!ja) Log::Warning(std::string("the font ") + setting + " (PLIMBO_FONT) has no Japanese glyphs");
      return {setting, 0, ja};
    }
    Log::Error(std::string("cannot open the font ") + setting + " (PLIMBO_FONT): " + TTF_GetError() +
               "; using an installed font");
  }
#ifdef PLIMBO_PACKED_FONT
  // A program that packs its font (the browser page) has no installed fonts to look through.
  return {PLIMBO_PACKED_FONT, 0, true};
#else
  FontChoice japanese, mono, fallback;
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
      for (int i = 0; i < set->nfont && japanese.path.empty(); ++i) {
        FcChar8* file = nullptr;
        FcBool scalable = FcFalse;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
        int index = 0;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        FcCharSet* chars = nullptr;
        FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars);
        const FontChoice choice{reinterpret_cast<const char*>(file), index, CoversJapanese(chars)};
        if (fallback.path.empty()) fallback = choice;
        if (!choice.japanese) continue;
        // Latin text in a fixed-width face looks like a terminal: take a proportional one if any.
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
        if (spacing < FC_DUAL) japanese = choice;
        else if (mono.path.empty()) mono = choice;
      }
      FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  if (!japanese.path.empty()) return japanese;
  if (!mono.path.empty()) return mono;
  if (!fallback.path.empty()) {
    Log::Error("no installed font has Japanese glyphs, so Japanese text shows as boxes; install "
               "fonts-ipafont-gothic or set PLIMBO_FONT to a font file (using " + fallback.path + ")");
    return fallback;
  }
  Log::Error("no font is installed, so no text is drawn; install fonts-ipafont-gothic or set PLIMBO_FONT "
             "to a font file");
  return {};
#endif
}

bool InitText() {
  static const bool ok = [] {
    if (TTF_Init() == 0) return true;
    Log::Error(std::string("cannot start the text renderer: ") + TTF_GetError());
    return false;
  }();
  return ok;
}

const FontChoice& ChosenFont() {
  static const FontChoice choice = InitText() ? FindFont() : FontChoice{};
  return choice;
}

float PolygonArea(const SDL_Vertex* v, int count, int step) {
  float area = 0;
  for (int i = 0; i < count; i += step) {
    const SDL_FPoint a = v[i].position, b = v[(i + step) % count].position;
    area += a.x * b.y - b.x * a.y;
  }
  return std::abs(area) * 0.5f;
}

template <class Number>
void AppendNumber(std::string& out, Number n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

SDL_Rect FitPortrait(int w, int h) {
  int vw = w, vh = w * 16 / 9;
  if (vh > h) {
    vh = h;
    vw = h * 9 / 16;
  }
  return {(w - vw) / 2, (h - vh) / 2, vw, vh};
}

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, std::string assetsFolder)
    : renderer_(renderer), assets_(std::move(assetsFolder)) {
  // The shapes' textures in the channel order of what they are drawn onto: SDL's software
  // renderer blends such copies in its SIMD loops, and copies that swap channels in a plain one.
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  const Uint32 target = window ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32);
  const bool redFirst = target == SDL_PIXELFORMAT_RGBA32 || target == SDL_PIXELFORMAT_BGR888;
  shapeFormat_ = redFirst ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB8888;
  // Finding the font (fontconfig reads every installed font's description) is the slowest part
  // of the first frame: it runs beside the scene's loading instead, and the first text waits.
#ifndef PLIMBO_NO_THREADS
  fontSearch_ = std::async(std::launch::async, [] { ChosenFont(); });
#endif
}

SdlCanvas::~SdlCanvas() {
  if (fontSearch_.valid()) fontSearch_.wait();
  for (SDL_Texture* circle : circles_) {
    if (circle) SDL_DestroyTexture(circle);
  }
  for (auto& [path, tex] : pictures_) {
    if (tex) SDL_DestroyTexture(tex);
  }
  for (auto& [key, t] : texts_) {
    if (t.white) SDL_DestroyTexture(t.white);
    if (t.baked) SDL_DestroyTexture(t.baked);
  }
  for (auto& [key, e] : boxes_) {
    if (e.texture) SDL_DestroyTexture(e.texture);
  }
  for (auto& [key, e] : turned_) {
    if (e.texture) SDL_DestroyTexture(e.texture);
  }
  for (auto& [key, e] : exactCircles_) {
    if (e.texture) SDL_DestroyTexture(e.texture);
  }
  for (auto& [key, e] : encoded_) {
    if (e.texture) SDL_DestroyTexture(e.texture);
  }
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

SDL_Texture* SdlCanvas::CircleTexture(float drawnPixels) {
  int level = 0;
  while (level + 1 < kCircleLevels && static_cast<float>(kCircleSmallest << level) < drawnPixels) ++level;
  SDL_Texture*& circle = circles_[level];
  if (circle) return circle;
  const int size = kCircleSmallest << level;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, shapeFormat_);
  if (!s) return nullptr;
  const float r = static_cast<float>(size) * 0.5f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - r, static_cast<float>(y) + 0.5f - r);
      PutPixel(s, x, y, SDL_Color{255, 255, 255, Channel(std::clamp(r - d, 0.0f, 1.0f))});
    }
  }
  circle = SDL_CreateTextureFromSurface(renderer_, s);
  SDL_FreeSurface(s);
  if (circle) {
    SDL_SetTextureBlendMode(circle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(circle, SDL_ScaleModeLinear);
  }
  return circle;
}

std::size_t SdlCanvas::TextureBytes() const {
  std::size_t bytes = 0;
  auto add = [&bytes](SDL_Texture* t) {
    int w = 0, h = 0;
    if (t && SDL_QueryTexture(t, nullptr, nullptr, &w, &h) == 0) bytes += static_cast<std::size_t>(w) * h * 4;
  };
  for (SDL_Texture* t : circles_) add(t);
  for (const auto& [k, t] : pictures_) add(t);
  for (const auto& [k, e] : encoded_) add(e.texture);
  for (const auto& [k, e] : exactCircles_) add(e.texture);
  for (const auto& [k, e] : boxes_) add(e.texture);
  for (const auto& [k, e] : turned_) add(e.texture);
  for (const auto& [k, t] : texts_) {
    add(t.white);
    add(t.baked);
  }
  return bytes;
}

long SdlCanvas::TintHistory::Steady(SDL_Color color, long frame) {
  // The first colour a size is seen in counts as steady from the start: most shapes never
  // change theirs, and a fade shows itself by the second.
  if (used < 0) {
    used = frame;
    tints[0] = {color, frame - kTextKeepFrames - 1, frame};
    return frame - tints[0].since;
  }
  used = frame;
  Tint* oldest = &tints[0];
  for (Tint& t : tints) {
    if (t.used >= 0 && std::memcmp(&t.color, &color, sizeof color) == 0) {
      // Drawn twice in one frame, or again after the frame before: still steady.
      if (t.used < frame - 1) t.since = frame;
      t.used = frame;
      return frame - t.since;
    }
    if (t.used < oldest->used) oldest = &t;
  }
  *oldest = {color, frame, frame};
  return 0;
}

SDL_Texture* SdlCanvas::SteadyEllipse(int w, int h, SDL_Color color, bool& tinted) {
  // One that keeps its colour has it in its texels: a copy without tinting is one a software
  // renderer blends several times faster (its own fast path against a generic loop). One whose
  // colour keeps changing (a fade) stays white and tinted, or every frame would make a texture.
  const std::uint64_t sizeKey = (static_cast<std::uint64_t>(w) << 32) | static_cast<std::uint32_t>(h);
  auto known = tints_.find(sizeKey);
  // A size in passing (a shape growing or shrinking) gets no texture of its own.
  if (known == tints_.end() && !seenSizes_.Settled(sizeKey | (std::uint64_t{1} << 63), frame_)) return nullptr;
  TintHistory& seen = known != tints_.end() ? known->second : tints_[sizeKey];
  tinted = seen.Steady(color, frame_) <= kTextKeepFrames;
  return ExactCircle(w, h, tinted ? SDL_Color{255, 255, 255, 255} : color);
}

void SdlCanvas::SetTint(SDL_Texture* texture, SDL_Color color, bool tinted) {
  SDL_SetTextureColorMod(texture, tinted ? color.r : 255, tinted ? color.g : 255, tinted ? color.b : 255);
  SDL_SetTextureAlphaMod(texture, tinted ? color.a : 255);
}

bool SdlCanvas::FillUprightRounded(float x0, float y0, float x1, float y1, float radius, SDL_Color color) {
  // On whole pixels, as the ellipses drawn from textures are, so corners and sides meet.
  const int X0 = static_cast<int>(std::lround(x0)), X1 = static_cast<int>(std::lround(x1));
  const int Y0 = static_cast<int>(std::lround(y0)), Y1 = static_cast<int>(std::lround(y1));
  const int w = X1 - X0, h = Y1 - Y0;
  if (w <= 0 || h <= 0 || color.a == 0) return true;
  const int r = std::clamp(static_cast<int>(std::lround(radius)), 0, std::min(w, h) / 2);
  SDL_Texture* disc = nullptr;
  bool tinted = true;
  if (r > 0) {
    disc = SteadyEllipse(2 * r, 2 * r, color, tinted);
    if (!disc) return false;
    SetTint(disc, color, tinted);
  }
  // Four quarters of a disc at the corners, and three fills between them that never overlap,
  // so a translucent box is as even as an opaque one.
  const SDL_Rect fills[3] = {{X0 + r, Y0, w - 2 * r, h}, {X0, Y0 + r, r, h - 2 * r}, {X1 - r, Y0 + r, r, h - 2 * r}};
  const bool solid = color.a == 255;
  if (solid) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  for (const SDL_Rect& f : fills) {
    if (f.w <= 0 || f.h <= 0) continue;
    SDL_RenderFillRect(renderer_, &f);
    ++stats_.calls;
    stats_.pixels += static_cast<double>(f.w) * f.h;
  }
  if (solid) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (!disc) return true;
  const SDL_Rect quarters[4][2] = {{{0, 0, r, r}, {X0, Y0, r, r}},
                                   {{r, 0, r, r}, {X1 - r, Y0, r, r}},
                                   {{0, r, r, r}, {X0, Y1 - r, r, r}},
                                   {{r, r, r, r}, {X1 - r, Y1 - r, r, r}}};
  for (const auto& [from, to] : quarters) {
    SDL_RenderCopy(renderer_, disc, &from, &to);
    ++stats_.calls;
    stats_.pixels += static_cast<double>(r) * r;
  }
  return true;
}

bool SdlCanvas::TurnedEllipse(float px, float py, float w, float h, float degrees, SDL_Color color) {
  // A whole degree is within a third of a pixel at the tip of anything this small.
  if (w * h > kSmallShapePixels) return false;
  const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
  if (iw <= 0 || ih <= 0) return true;
  // Half a turn brings an ellipse back onto itself.
  const int turn = static_cast<int>(std::lround(std::fmod(std::fmod(degrees, 180.0f) + 180.0f, 180.0f))) % 180;
  const std::uint64_t key = (std::uint64_t{1} << 62) | (static_cast<std::uint64_t>(iw) << 40) |
                            (static_cast<std::uint64_t>(ih) << 20) | static_cast<std::uint64_t>(turn);
  auto it = turned_.find(key);
  if (it == turned_.end()) {
    // A flapping wing passes the same angles again and again; anything else turning once gets
    // an outline, not a texture for every angle it passes.
    if (!seenSizes_.Settled(key, frame_)) return false;
    const float rad = static_cast<float>(turn) * kDeg2Rad, c = std::cos(rad), s = std::sin(rad);
    const float a = static_cast<float>(iw) * 0.5f, b = static_cast<float>(ih) * 0.5f;
    // Even, so that the centre falls between texels, where a whole-pixel placement puts it.
    auto even = [](float extent) { const int n = static_cast<int>(std::ceil(extent)) + 2; return n + (n & 1); };
    const int tw = even(2 * std::sqrt(a * a * c * c + b * b * s * s));
    const int th = even(2 * std::sqrt(a * a * s * s + b * b * c * c));
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, shapeFormat_)) {
      for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
          // The pixel in the ellipse's own frame: y up, turned back by its angle.
          const float rx = static_cast<float>(x) + 0.5f - static_cast<float>(tw) * 0.5f;
          const float ry = static_cast<float>(th) * 0.5f - (static_cast<float>(y) + 0.5f);
          PutPixel(surface, x, y, SDL_Color{255, 255, 255, Channel(EllipseCover((rx * c + ry * s) / a, (-rx * s + ry * c) / b, a, b))});
        }
      }
      tex = BlendedTexture(surface);
    }
    it = turned_.emplace(key, Encoded{tex, frame_}).first;
  }
  it->second.used = frame_;
  SDL_Texture* tex = it->second.texture;
  if (!tex) return false;
  int tw = 0, th = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  SetTint(tex, color, true);
  CopyCentred(tex, px, py, tw, th);
  return true;
}

void SdlCanvas::CopyCentred(SDL_Texture* texture, float cx, float cy, int w, int h) {
  const SDL_Rect at{static_cast<int>(std::lround(cx - static_cast<float>(w) * 0.5f)),
                    static_cast<int>(std::lround(cy - static_cast<float>(h) * 0.5f)), w, h};
  SDL_RenderCopy(renderer_, texture, nullptr, &at);
  ++stats_.calls;
  stats_.pixels += static_cast<double>(w) * h;
}

SDL_Texture* SdlCanvas::BlendedTexture(SDL_Surface* surface) {
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
  SDL_FreeSurface(surface);
  if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

SDL_Texture* SdlCanvas::ExactCircle(int w, int h, SDL_Color tint) {
  const std::uint64_t key = (static_cast<std::uint64_t>(w) << 48) | (static_cast<std::uint64_t>(h) << 32) |
                            (static_cast<std::uint64_t>(tint.r) << 24) | (static_cast<std::uint64_t>(tint.g) << 16) |
                            (static_cast<std::uint64_t>(tint.b) << 8) | tint.a;
  auto it = exactCircles_.find(key);
  if (it == exactCircles_.end()) {
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, shapeFormat_)) {
      const float a = static_cast<float>(w) * 0.5f, b = static_cast<float>(h) * 0.5f;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const float dx = (static_cast<float>(x) + 0.5f - a) / a, dy = (static_cast<float>(y) + 0.5f - b) / b;
          const float alpha = EllipseCover(dx, dy, a, b) * static_cast<float>(tint.a) / 255.0f;
          PutPixel(s, x, y, SDL_Color{tint.r, tint.g, tint.b, Channel(alpha)});
        }
      }
      tex = BlendedTexture(s);
    }
    it = exactCircles_.emplace(key, Encoded{tex, frame_}).first;
  }
  it->second.used = frame_;
  return it->second.texture;
}

bool SdlCanvas::BoxFromTexture(const platform::DrawItem& item, const Shape& shape, float px, float py, float w,
                               float h, float edge, SDL_Color color) {
  // Small upright boxes (trail particles, icons) from a texture of their exact size: as triangles,
  // each would cost a software renderer dozens of blended scratch surfaces.
  if (edge > 0 || std::fmod(item.rotation, 360.0f) != 0.0f || w * h > kBoxTextureMaxPixels) return false;
  const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
  if (iw <= 0 || ih <= 0) return true;
  const float radius = shape.kind == Shape::Kind::RoundedRect ? shape.cornerRadius * std::min(w, h) : 0.0f;
  const int r = std::clamp(static_cast<int>(std::lround(radius * 4)), 0, 0xFFFF);  // quarter pixels
  const std::uint64_t key = (static_cast<std::uint64_t>(iw) << 40) | (static_cast<std::uint64_t>(ih) << 20) |
                            static_cast<std::uint64_t>(r);
  auto it = boxes_.find(key);
  if (it == boxes_.end()) {
    if (!seenSizes_.Settled(key, frame_)) return false;
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, iw, ih, 32, shapeFormat_)) {
      const float hx = static_cast<float>(iw) * 0.5f, hy = static_cast<float>(ih) * 0.5f;
      const float rr = std::min({static_cast<float>(r) * 0.25f, hx, hy});
      for (int y = 0; y < ih; ++y) {
        for (int x = 0; x < iw; ++x) {
          // Signed distance to the rounded box's outline, in pixels.
          const float qx = std::abs(static_cast<float>(x) + 0.5f - hx) - (hx - rr);
          const float qy = std::abs(static_cast<float>(y) + 0.5f - hy) - (hy - rr);
          const float out = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
          const float d = out + std::min(std::max(qx, qy), 0.0f) - rr;
          PutPixel(s, x, y, SDL_Color{255, 255, 255, Channel(0.5f - d)});
        }
      }
      tex = BlendedTexture(s);
    }
    it = boxes_.emplace(key, Encoded{tex, frame_}).first;
  }
  it->second.used = frame_;
  SDL_Texture* tex = it->second.texture;
  if (!tex) return false;
  SetTint(tex, color, true);
  CopyCentred(tex, px, py, iw, ih);
  return true;
}

SDL_Texture* SdlCanvas::Picture(const std::string& path) {
  auto it = pictures_.find(path);
  if (it != pictures_.end()) return it->second;
  const std::string full = assets_ + "/" + path;
  SDL_Texture* tex = IMG_LoadTexture(renderer_, full.c_str());
  if (!tex) Log::Error("cannot load the picture " + full + ": " + IMG_GetError());
  else SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  pictures_[path] = tex;
  return tex;
}

SDL_Texture* SdlCanvas::EncodedPicture(const Shape& shape) {
  auto it = encoded_.find(shape.picture);
  if (it == encoded_.end()) {
    SDL_RWops* rw = SDL_RWFromConstMem(shape.encoded->data(), static_cast<int>(shape.encoded->size()));
    SDL_Texture* tex = rw ? IMG_LoadTexture_RW(renderer_, rw, 1) : nullptr;
    if (!tex) Log::Error("cannot decode the picture " + shape.picture + ": " + IMG_GetError());
    else SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    it = encoded_.emplace(shape.picture, Encoded{tex, frame_}).first;
  }
  it->second.used = frame_;
  return it->second.texture;
}

void SdlCanvas::FillPolygon(const Vec2* points, int count, Vec2 center, SDL_Color color) {
  if (count < 3) return;
  std::vector<SDL_Vertex> verts;
  std::vector<int> indices;
  verts.reserve(count + 1);
  verts.push_back({{center.x, center.y}, color, {0, 0}});
  for (int i = 0; i < count; ++i) verts.push_back({{points[i].x, points[i].y}, color, {0, 0}});
  for (int i = 0; i < count; ++i) {
    indices.push_back(0);
    indices.push_back(1 + i);
    indices.push_back(1 + (i + 1) % count);
  }
  SDL_RenderGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size()), indices.data(),
                     static_cast<int>(indices.size()));
  ++stats_.calls;
  stats_.pixels += PolygonArea(verts.data() + 1, count, 1);
}

void SdlCanvas::DrawItem(const platform::DrawItem& item, float cx, float cy, float scale, float originX,
                         float originY, bool smooth) {
  // World (y up, units) to target pixels (y down).
  const float px = originX + (item.center.x - cx) * scale;
  const float py = originY - (item.center.y - cy) * scale;
  const float w = item.size.x * scale, h = item.size.y * scale;
  const Shape& shape = *item.shape;
  const float edge = item.edgeColor.a > 0 ? item.edgeWidth * scale : 0;
  const SDL_Color color = ToSdl(item.color);
  const SDL_Color edgeColor = ToSdl(item.edgeColor);
  auto toScreen = [&](Vec2 local) {
    const Vec2 r = Rotate(local, item.rotation);
    return Vec2{px + r.x, py - r.y};
  };
  // A round circle looks the same at any angle; a turned ellipse has textures of its own by
  // angle, or else becomes an outline below, since a software renderer turns a texture through
  // scratch surfaces on every copy.
  const bool upright = std::abs(w - h) < 0.5f || std::fmod(item.rotation, 180.0f) == 0.0f;
  const bool turnedEllipse = shape.kind == Shape::Kind::Circle && !upright;
  if (turnedEllipse && edge <= 0 && TurnedEllipse(px, py, w, h, item.rotation, color)) return;
  switch (turnedEllipse ? Shape::Kind::Polygon : shape.kind) {
    case Shape::Kind::Circle:
    case Shape::Kind::Picture: {
      SDL_Texture* tex = shape.kind == Shape::Kind::Circle ? CircleTexture(std::max(w, h))
                         : shape.encoded                   ? EncodedPicture(shape)
                                                           : Picture(shape.picture);
      if (!tex) return;
      auto copy = [&](SDL_Color c, float inset) {
        const SDL_FRect dst{px - w * 0.5f + inset, py - h * 0.5f + inset, w - 2 * inset, h - 2 * inset};
        if (dst.w <= 0 || dst.h <= 0) return;
        // An ellipse from a texture of its own size, copied one texel to one pixel: scaling costs
        // a software renderer a pass per pixel, and twice that where it reaches past the window.
        if (shape.kind == Shape::Kind::Circle) {
          const int iw = static_cast<int>(std::lround(dst.w)), ih = static_cast<int>(std::lround(dst.h));
          bool tinted = true;
          if (SDL_Texture* exact = SteadyEllipse(iw, ih, c, tinted)) {
            SetTint(exact, c, tinted);
            CopyCentred(exact, dst.x + dst.w * 0.5f, dst.y + dst.h * 0.5f, iw, ih);
            return;
          }
        }
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, upright ? 0.0 : -item.rotation, nullptr, SDL_FLIP_NONE);
        ++stats_.calls;
        stats_.pixels += dst.w * dst.h;
      };
      // A picture has no outline to follow, so it keeps its own look.
      const bool edged = edge > 0 && shape.kind == Shape::Kind::Circle;
      if (edged) copy(edgeColor, 0);
      copy(color, edged ? edge : 0);
      return;
    }
    case Shape::Kind::Rect:
    case Shape::Kind::RoundedRect:
      if (BoxFromTexture(item, shape, px, py, w, h, edge, color)) return;
      if (std::fmod(item.rotation, 180.0f) == 0.0f) {
        const float x0 = px - w * 0.5f, y0 = py - h * 0.5f, x1 = px + w * 0.5f, y1 = py + h * 0.5f;
        const bool inside = edge > 0 && w > 2 * edge && h > 2 * edge;
        if (shape.kind == Shape::Kind::Rect) {
          FillUprightRect(x0, y0, x1, y1, edge > 0 ? edgeColor : color);
          if (inside) FillUprightRect(x0 + edge, y0 + edge, x1 - edge, y1 - edge, color);
          return;
        }
        // The inside of an edged box has the corners of the outline drawn inward by the edge.
        const float radius = shape.cornerRadius * std::min(w, h);
        if (FillUprightRounded(x0, y0, x1, y1, radius, edge > 0 ? edgeColor : color)) {
          const float inner = std::max(radius - edge, 0.0f);
          if (inside && !FillUprightRounded(x0 + edge, y0 + edge, x1 - edge, y1 - edge, inner, color)) {
            RoundedOutline({w * 0.5f - edge, h * 0.5f - edge}, inner, inset_);
            for (Vec2& p : inset_) p = toScreen(p);
            FillPolygonSmooth(inset_.data(), static_cast<int>(inset_.size()), color);
          }
          return;
        }
      }
      break;
    default:
      break;
  }
  switch (shape.kind) {
    case Shape::Kind::Circle: {
      // Points about every 4 pixels of rim, enough that the soft edge hides the corners.
      const float rim = kPi * (w + h) * 0.5f;
      const int n = std::clamp(static_cast<int>(rim / 4.0f), 12, 96);
      outline_.clear();
      for (int i = 0; i < n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        outline_.push_back(toScreen({std::cos(a) * w * 0.5f, std::sin(a) * h * 0.5f}));
      }
      break;
    }
    case Shape::Kind::Picture:
      return;
    case Shape::Kind::Rect:
      outline_.assign({toScreen({w * 0.5f, h * 0.5f}), toScreen({-w * 0.5f, h * 0.5f}), toScreen({-w * 0.5f, -h * 0.5f}),
                       toScreen({w * 0.5f, -h * 0.5f})});
      break;
    case Shape::Kind::RoundedRect:
      RoundedOutline({w * 0.5f, h * 0.5f}, shape.cornerRadius * std::min(w, h), outline_);
      for (Vec2& p : outline_) p = toScreen(p);
      break;
    case Shape::Kind::Polygon:
      outline_.clear();
      for (Vec2 p : shape.points) outline_.push_back(toScreen({p.x * w, p.y * h}));
      break;
  }
  if (outline_.size() < 3) return;
  auto fill = [&](const std::vector<Vec2>& pts, SDL_Color c) {
    Vec2 center{0, 0};
    for (Vec2 p : pts) center = center + p;
    center = center * (1.0f / static_cast<float>(pts.size()));
    if (smooth) FillPolygonSmooth(pts.data(), static_cast<int>(pts.size()), c);
    else FillPolygon(pts.data(), static_cast<int>(pts.size()), center, c);
  };
  if (edge > 0) {
    fill(outline_, edgeColor);
    if (InsetConvex(outline_, edge, inset_)) fill(inset_, color);
    return;
  }
  fill(outline_, color);
}

void SdlCanvas::Draw(const DrawList& list, int outputW, int outputH) {
  viewport_ = FitPortrait(outputW, outputH);
  stats_ = {};
  stats_.items = 1 + static_cast<int>(list.world.size());
  for (const DrawList::Layer& layer : list.screen) stats_.items += static_cast<int>(layer.shapes.size() + layer.texts.size());
  SDL_SetRenderTarget(renderer_, nullptr);
  // Only the bars beside the view need the clear; the view is filled with its background. The
  // bars take that background a shade darker: a phone's spare height reads as part of the game
  // (its presses flap too), and the view's edge, where obstacles are cut off, stays visible.
  if (viewport_.w < outputW || viewport_.h < outputH) {
    const SDL_Color bar = ToSdl(BarColor(list.background));
    SDL_SetRenderDrawColor(renderer_, bar.r, bar.g, bar.b, 255);
    SDL_RenderClear(renderer_);
    ++stats_.calls;
    stats_.pixels += static_cast<double>(outputW) * outputH;
  }
  // Opaque, so written without blending: a blended fill of the whole view costs a software
  // renderer as much as all the rest of the world.
  const SDL_Color bg = ToSdl(list.background);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_RenderFillRect(renderer_, &viewport_);
  ++stats_.calls;
  stats_.pixels += static_cast<double>(viewport_.w) * viewport_.h;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  // The world straight at the window's own pixels: every outline carries its own one-pixel soft
  // edge, so nothing is drawn at a higher resolution and filtered down.
  SDL_RenderSetClipRect(renderer_, &viewport_);
  const float scale = static_cast<float>(viewport_.h) / list.viewHeight;
  const float ox = static_cast<float>(viewport_.x) + static_cast<float>(viewport_.w) * 0.5f;
  const float oy = static_cast<float>(viewport_.y) + static_cast<float>(viewport_.h) * 0.5f;
  for (const platform::DrawItem& item : list.world) {
    DrawItem(item, list.cameraCenter.x, list.cameraCenter.y, scale, ox, oy, true);
  }

  // Screen layers: reference canvas (1080 x 1920, y up) onto the viewport at its real pixels, kept
  // off the bars.
  ++frame_;
  const float cs = static_cast<float>(viewport_.h) / kCanvasHeight;
  for (const DrawList::Layer& layer : list.screen) {
    SDL_Rect clip = viewport_;
    if (layer.clip) {
      const int x0 = viewport_.x + static_cast<int>(std::floor(layer.clipX * cs));
      const int x1 = viewport_.x + static_cast<int>(std::ceil((layer.clipX + layer.clipW) * cs));
      const int y0 = viewport_.y + viewport_.h - static_cast<int>(std::ceil((layer.clipY + layer.clipH) * cs));
      const int y1 = viewport_.y + viewport_.h - static_cast<int>(std::floor(layer.clipY * cs));
      const SDL_Rect box{x0, y0, x1 - x0, y1 - y0};
      if (!SDL_IntersectRect(&box, &viewport_, &clip)) continue;
    }
    SDL_RenderSetClipRect(renderer_, &clip);
    for (const platform::DrawItem& item : layer.shapes) {
      DrawItem(item, 0, 0, cs, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y + viewport_.h), true);
    }
    for (const TextItem& text : layer.texts) DrawText(text, cs);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  Trim();
}

void SdlCanvas::FillUprightRect(float x0, float y0, float x1, float y1, SDL_Color color) {
  if (x1 <= x0 || y1 <= y0 || color.a == 0) return;
  // Each axis in up to three runs: a partly covered pixel, whole pixels, a partly covered pixel.
  struct Run {
    int from = 0, to = 0;  // pixels [from, to)
    float cover = 0;
  };
  auto runs = [](float a, float b, Run* out) {
    const float first = std::floor(a), last = std::floor(b);
    if (first == last) {
      out[0] = {static_cast<int>(first), static_cast<int>(first) + 1, b - a};
      return 1;
    }
    int n = 0;
    const float inner0 = std::ceil(a), inner1 = last;
    if (inner0 > a) out[n++] = {static_cast<int>(first), static_cast<int>(first) + 1, inner0 - a};
    if (inner1 > inner0) out[n++] = {static_cast<int>(inner0), static_cast<int>(inner1), 1};
    if (b > inner1) out[n++] = {static_cast<int>(inner1), static_cast<int>(inner1) + 1, b - inner1};
    return n;
  };
  Run xs[3], ys[3];
  const int nx = runs(x0, x1, xs), ny = runs(y0, y1, ys);
  // Fills, never triangles: the software renderer fills a rectangle in place, where it would
  // blend each triangle through a scratch surface. Coverage by area is exactly the soft edge a
  // polygon gets, for an edge that runs along the pixels.
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const float cover = xs[i].cover * ys[j].cover;
      const Uint8 alpha = Channel(static_cast<float>(color.a) / 255.0f * cover);
      if (alpha == 0) continue;
      const SDL_Rect r{xs[i].from, ys[j].from, xs[i].to - xs[i].from, ys[j].to - ys[j].from};
      const bool solid = alpha == 255;
      if (solid) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, alpha);
      SDL_RenderFillRect(renderer_, &r);
      if (solid) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      ++stats_.calls;
      stats_.pixels += static_cast<double>(r.w) * r.h;
    }
  }
}

void SdlCanvas::FillPolygonSmooth(const Vec2* points, int count, SDL_Color color) {
  if (count < 3) return;
  // A convex outline with a ring one pixel wide that fades to nothing outside it: the edge is
  // as soft as a supersampled one without drawing the screen twice.
  float area = 0;
  for (int i = 0; i < count; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % count];
    area += a.x * b.y - b.x * a.y;
  }
  const float outward = area > 0 ? -1.0f : 1.0f;
  auto normal = [&](Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const float len = d.Length();
    if (len <= 1e-6f) return Vec2{0, 0};
    return Vec2{d.y / len * outward, -d.x / len * outward};
  };
  static std::vector<SDL_Vertex> verts;
  static std::vector<int> indices, rim;
  verts.clear();
  indices.clear();
  rim.clear();
  SDL_Color clear = color;
  clear.a = 0;
  for (int i = 0; i < count; ++i) {
    const Vec2 p = points[i];
    const Vec2 n0 = normal(points[(i + count - 1) % count], p), n1 = normal(p, points[(i + 1) % count]);
    const Mitre m = CornerMitre(n0, n1);
    const float d = 0.5f / m.divisor;
    const Vec2 inner = p - m.direction * d, outer = p + m.direction * d;
    verts.push_back({{inner.x, inner.y}, color, {0, 0}});
    verts.push_back({{outer.x, outer.y}, clear, {0, 0}});
  }
  for (int i = 1; i + 1 < count; ++i) {
    indices.insert(indices.end(), {0, 2 * i, 2 * (i + 1)});
  }
  for (int i = 0; i < count; ++i) {
    const int a = 2 * i, b = 2 * ((i + 1) % count);
    rim.insert(rim.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
  // An opaque inside is written without blending: a software renderer blends each triangle
  // through a scratch surface the size of its bounding box, which here would be most of the shape.
  const int n = static_cast<int>(verts.size());
  if (color.a == 255) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer_, nullptr, verts.data(), n, indices.data(), static_cast<int>(indices.size()));
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, verts.data(), n, rim.data(), static_cast<int>(rim.size()));
    ++stats_.calls;
  } else {
    indices.insert(indices.end(), rim.begin(), rim.end());
    SDL_RenderGeometry(renderer_, nullptr, verts.data(), n, indices.data(), static_cast<int>(indices.size()));
  }
  ++stats_.calls;
  stats_.pixels += PolygonArea(verts.data() + 1, 2 * count, 2);  // out to the soft rim
}

TTF_Font* SdlCanvas::Font(int pixels, bool bold, int outline) {
  const int key = (pixels << 8) | (std::min(outline, 127) << 1) | (bold ? 1 : 0);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (fontSearch_.valid()) fontSearch_.get();
  const FontChoice& choice = ChosenFont();
  if (choice.path.empty()) return nullptr;
  if (fonts_.size() >= kFontCacheSize) {
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
  }
  TTF_Font* font = TTF_OpenFontIndex(choice.path.c_str(), pixels, choice.index);
  if (!font) {
    static bool told = false;
    if (!told) Log::Error("cannot open the font " + choice.path + ": " + TTF_GetError());
    told = true;
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  if (outline > 0) TTF_SetFontOutline(font, std::min(outline, 127));
  fonts_[key] = font;
  return font;
}

SdlCanvas::TextTexture* SdlCanvas::RenderText(const TextItem& item, float scale, float size, int outline,
                                              SDL_Color color) {
  const bool rim = outline > 0;
  int pixels = std::max(1, static_cast<int>(std::lround(size * scale)));
  const int wrap = item.maxWidth > 0 ? std::max(1, static_cast<int>(item.maxWidth * scale)) : 0;
  const int fit = !rim && item.fitWidth > 0 ? static_cast<int>(item.fitWidth * scale) : 0;
  const std::size_t underlineBegin = rim ? 0 : item.underlineBegin, underlineEnd = rim ? 0 : item.underlineEnd;
  std::string& key = textKey_;
  key.assign(item.text);
  key += '\0';
  AppendNumber(key, pixels);
  key += ',';
  AppendNumber(key, wrap);
  key += ',';
  AppendNumber(key, fit);
  key += ',';
  AppendNumber(key, item.align);
  key += item.bold ? ",b," : ",r,";
  AppendNumber(key, underlineBegin);
  key += ',';
  AppendNumber(key, underlineEnd);
  key += ",o";
  AppendNumber(key, outline);
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TTF_Font* font = Font(pixels, item.bold, 0);
  if (!font) return nullptr;
  TextTexture t;
  t.lines = wrap > 0 || item.text.find('\n') != std::string::npos;
  t.wrap = wrap;
  if (!t.lines && fit > 0) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, item.text.c_str(), &w, &h) == 0 && w > fit) {
      pixels = std::max(1, pixels * fit / w);
    }
  }
  t.pixels = pixels;
  font = Font(pixels, item.bold, outline);
  if (!font) return nullptr;
  // Made in the colour it is first drawn in, as most texts stay (SDL_ttf multiplies the glyphs'
  // coverage by the colour's alpha).
  t.baked = MakeText(item, t, outline, color, &t.w, &t.h);
  if (!t.baked) return nullptr;
  t.bakedColor = color;
  t.drawn = color;
  t.drawnSince = frame_ - kTextKeepFrames - 1;
  t.ascent = TTF_FontAscent(font);
  if (!t.lines && underlineBegin < underlineEnd && underlineEnd <= item.text.size()) {
    TTF_SizeUTF8(font, item.text.substr(0, underlineBegin).c_str(), &t.underlineX0, nullptr);
    TTF_SizeUTF8(font, item.text.substr(0, underlineEnd).c_str(), &t.underlineX1, nullptr);
  }
  t.used = frame_;
  return &(texts_[key] = t);
}

SDL_Texture* SdlCanvas::MakeText(const TextItem& item, const TextTexture& t, int outline, SDL_Color color, int* w,
                                 int* h) {
  TTF_Font* font = Font(t.pixels, item.bold, outline);
  if (!font) return nullptr;
  SDL_Surface* surface = nullptr;
  if (t.lines) {
    TTF_SetFontWrappedAlign(font, item.align == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                  : item.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_CENTER);
    surface = TTF_RenderUTF8_Blended_Wrapped(font, item.text.c_str(), color, static_cast<Uint32>(t.wrap));
  } else {
    surface = TTF_RenderUTF8_Blended(font, item.text.c_str(), color);
  }
  if (!surface) return nullptr;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
  if (w) *w = surface->w;
  if (h) *h = surface->h;
  SDL_FreeSurface(surface);
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture;
}

SDL_Texture* SdlCanvas::TextIn(TextTexture& t, const TextItem& item, int outline, SDL_Color color, bool& tinted) {
  if (std::memcmp(&t.drawn, &color, sizeof color) != 0) {
    t.drawn = color;
    t.drawnSince = frame_;
  }
  // A text whose colour keeps changing (a fade, a blink) stays white and tinted; one that has
  // settled on a colour is made again in it, once.
  const bool settled = frame_ - t.drawnSince > kTextKeepFrames;
  if (settled && (!t.baked || std::memcmp(&t.bakedColor, &color, sizeof color) != 0)) {
    if (t.baked) SDL_DestroyTexture(t.baked);
    t.baked = MakeText(item, t, outline, color, nullptr, nullptr);
    t.bakedColor = color;
  }
  if (t.baked && std::memcmp(&t.bakedColor, &color, sizeof color) == 0) {
    tinted = false;
    return t.baked;
  }
  if (!t.white) t.white = MakeText(item, t, outline, SDL_Color{255, 255, 255, 255}, nullptr, nullptr);
  tinted = true;
  return t.white;
}

void SdlCanvas::DrawText(const TextItem& item, float scale) {
  if (item.text.empty() || item.color.a <= 0) return;
  const SDL_Color c = ToSdl(item.color);
  TextTexture* t = RenderText(item, scale, item.size, 0, c);
  if (!t) return;
  const float ax = static_cast<float>(viewport_.x) + item.anchor.x * scale;
  const float ay = static_cast<float>(viewport_.y + viewport_.h) - item.anchor.y * scale;
  // Whole pixels, one texel to one pixel: that is what keeps glyphs sharp.
  const SDL_Rect dst{static_cast<int>(std::lround(ax - item.pivot.x * static_cast<float>(t->w))),
                     static_cast<int>(std::lround(ay - (1.0f - item.pivot.y) * static_cast<float>(t->h))), t->w, t->h};
  auto copy = [this](TextTexture& text, const TextItem& of, int outline, SDL_Color colour, const SDL_Rect& at) {
    bool tinted = true;
    SDL_Texture* texture = TextIn(text, of, outline, colour, tinted);
    if (!texture) return;
    SDL_SetTextureColorMod(texture, tinted ? colour.r : 255, tinted ? colour.g : 255, tinted ? colour.b : 255);
    SDL_SetTextureAlphaMod(texture, tinted ? colour.a : 255);
    SDL_RenderCopy(renderer_, texture, nullptr, &at);
    ++stats_.calls;
    stats_.pixels += static_cast<double>(at.w) * at.h;
  };
  const int rim = item.outline > 0 ? std::max(1, static_cast<int>(std::lround(item.outline * scale))) : 0;
  if (rim > 0 && item.outlineColor.a > 0) {
    const SDL_Color oc = ToSdl(item.outlineColor.WithAlpha(item.outlineColor.a * item.color.a));
    // Rendered at the size the text itself ended up with, so a shrunk text keeps a fitting rim.
    if (TextTexture* o = RenderText(item, scale, static_cast<float>(t->pixels) / scale, rim, oc)) {
      copy(*o, item, rim, oc, SDL_Rect{dst.x - rim, dst.y - rim, o->w, o->h});
    }
  }
  copy(*t, item, 0, c, dst);
  if (t->underlineX1 > t->underlineX0) {
    const int thick = std::max(1, t->h / 18);
    const SDL_Rect line{dst.x + t->underlineX0, dst.y + t->ascent + thick * 2, t->underlineX1 - t->underlineX0, thick};
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer_, &line);
    ++stats_.calls;
    stats_.pixels += static_cast<double>(line.w) * line.h;
  }
}

void SdlCanvas::Trim() {
  // Every half second is soon enough for caches that keep a texture for 90 frames or more, and
  // spares a walk of every one of them in every frame.
  if (frame_ % 30 != 0) return;
  // Textures unused for longer than `keep(key)` frames go.
  auto drop = [this](auto& cache, auto keep) {
    std::erase_if(cache, [&](auto& entry) {
      if (frame_ - entry.second.used <= keep(entry.first)) return false;
      if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
      return true;
    });
  };
  auto bySize = [](std::uint64_t w, std::uint64_t h) { return w * h < kSmallShapePixels ? kSmallShapeKeepFrames : kTextKeepFrames; };
  auto small = [](std::uint64_t) { return kSmallShapeKeepFrames; };
  drop(boxes_, small);
  drop(turned_, small);
  drop(exactCircles_, [&](std::uint64_t key) { return bySize(key >> 48, (key >> 32) & 0xFFFFu); });
  drop(encoded_, [](const std::string&) { return kTextKeepFrames; });
  std::erase_if(tints_, [&](const auto& entry) {
    return frame_ - entry.second.used > bySize(entry.first >> 32, entry.first & 0xFFFFFFFFu);
  });
  if (texts_.size() <= kTextCacheSize) return;
  std::erase_if(texts_, [this](auto& entry) {
    if (frame_ - entry.second.used <= kTextKeepFrames) return false;
    if (entry.second.white) SDL_DestroyTexture(entry.second.white);
    if (entry.second.baked) SDL_DestroyTexture(entry.second.baked);
    return true;
  });
}

bool SdlCanvas::ReadPixels(FrameImage& out) {
  if (viewport_.w <= 0 || viewport_.h <= 0) return false;
  out.width = viewport_.w;
  out.height = viewport_.h;
  out.rgba.resize(static_cast<std::size_t>(viewport_.w) * static_cast<std::size_t>(viewport_.h) * 4);
  return SDL_RenderReadPixels(renderer_, &viewport_, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), viewport_.w * 4) == 0;
}

namespace {

// PNG bytes gathered in memory, so that the file itself is written, and checked, in one place.
struct PngSink {
  std::vector<std::uint8_t> bytes;
  bool failed = false;

  static size_t SDLCALL Write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* sink = static_cast<PngSink*>(rw->hidden.unknown.data1);
    if (size == 0 || count == 0) return 0;
    const auto* from = static_cast<const std::uint8_t*>(data);
    try {
      sink->bytes.insert(sink->bytes.end(), from, from + size * count);
    } catch (const std::bad_alloc&) {
      sink->failed = true;  // the encoder may not look at what a write returns
      return 0;
    }
    return count;
  }
  static Sint64 SDLCALL Size(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<PngSink*>(rw->hidden.unknown.data1)->bytes.size());
  }
  static Sint64 SDLCALL Seek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Only where it stands, which is always the end.
    const Sint64 end = Size(rw);
    return (whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0 ? end : -1;
  }
  static size_t SDLCALL Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
  static int SDLCALL Close(SDL_RWops*) { return 0; }
};

bool EncodePng(SDL_Surface* surface, std::vector<std::uint8_t>& out) {
  PngSink sink;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &sink;
  rw->size = &PngSink::Size;
  rw->seek = &PngSink::Seek;
  rw->read = &PngSink::Read;
  rw->write = &PngSink::Write;
  rw->close = &PngSink::Close;
  const bool ok = IMG_SavePNG_RW(surface, rw, 0) == 0 && !sink.failed && !sink.bytes.empty();
  SDL_FreeRW(rw);
  if (ok) out = std::move(sink.bytes);
  return ok;
}

}  // namespace

bool WritePngFile(const FrameImage& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return false;
  }
  // The surface only borrows the pixels, which the caller keeps alive and unchanged meanwhile.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                      image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  std::vector<std::uint8_t> png;
  const bool encoded = s && EncodePng(s, png);
  SDL_FreeSurface(s);
  // The file is written by hand, not through SDL's stdio: a full disk often fails only the final
  // flush, which IMG_SavePNG does not look at.
  errno = 0;
  const bool ok = encoded && CaptureWriter::WriteFileDurably(path, png.data(), png.size());
  const int why = errno;
  // This runs on a capture worker of ours: SDL frees a thread's own data (its error text, for
  // one) only for threads that SDL itself started.
  SDL_TLSCleanup();
  errno = why;
  return ok;
}

}  // namespace platform
