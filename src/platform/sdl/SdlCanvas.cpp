#include "platform/sdl/SdlCanvas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"

namespace platform {
namespace {

constexpr int kSupersample = 2;
constexpr int kCircleTexture = 256;

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

void RoundedOutline(Vec2 half, float radius, std::vector<Vec2>& out) {
  out.clear();
  radius = std::min({radius, half.x, half.y});
  constexpr int kSegments = 8;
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
    : renderer_(renderer), assets_(std::move(assetsFolder)) {}

SdlCanvas::~SdlCanvas() {
  if (circle_) SDL_DestroyTexture(circle_);
  if (target_) SDL_DestroyTexture(target_);
  for (auto& [path, tex] : pictures_) {
    if (tex) SDL_DestroyTexture(tex);
  }
}

SDL_Texture* SdlCanvas::CircleTexture() {
  if (circle_) return circle_;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kCircleTexture, kCircleTexture, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  auto* px = static_cast<Uint8*>(s->pixels);
  const float r = kCircleTexture * 0.5f;
  for (int y = 0; y < kCircleTexture; ++y) {
    for (int x = 0; x < kCircleTexture; ++x) {
      const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      // One pixel of coverage ramp at the rim gives the edge its smoothness at any scale.
      const float a = std::clamp(r - d, 0.0f, 1.0f);
      Uint8* p = px + y * s->pitch + x * 4;
      p[0] = p[1] = p[2] = 255;
      p[3] = Channel(a);
    }
  }
  circle_ = SDL_CreateTextureFromSurface(renderer_, s);
  SDL_FreeSurface(s);
  if (circle_) {
    SDL_SetTextureBlendMode(circle_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(circle_, SDL_ScaleModeLinear);
  }
  return circle_;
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
}

void SdlCanvas::DrawItem(const platform::DrawItem& item, float cx, float cy, float scale, float originX,
                         float originY) {
  // World (y up, units) to target pixels (y down).
  const float px = originX + (item.center.x - cx) * scale;
  const float py = originY - (item.center.y - cy) * scale;
  const float w = item.size.x * scale, h = item.size.y * scale;
  const SDL_Color color = ToSdl(item.color);
  const Shape& shape = *item.shape;
  auto toScreen = [&](Vec2 local) {
    const Vec2 r = Rotate(local, item.rotation);
    return Vec2{px + r.x, py - r.y};
  };
  switch (shape.kind) {
    case Shape::Kind::Circle:
    case Shape::Kind::Picture: {
      SDL_Texture* tex = shape.kind == Shape::Kind::Circle ? CircleTexture() : Picture(shape.picture);
      if (!tex) return;
      SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
      SDL_SetTextureAlphaMod(tex, color.a);
      const SDL_FRect dst{px - w * 0.5f, py - h * 0.5f, w, h};
      SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, -item.rotation, nullptr, SDL_FLIP_NONE);
      return;
    }
    case Shape::Kind::Rect: {
      const Vec2 pts[4] = {toScreen({w * 0.5f, h * 0.5f}), toScreen({-w * 0.5f, h * 0.5f}),
                           toScreen({-w * 0.5f, -h * 0.5f}), toScreen({w * 0.5f, -h * 0.5f})};
      FillPolygon(pts, 4, {px, py}, color);
      return;
    }
    case Shape::Kind::RoundedRect: {
      static std::vector<Vec2> outline;
      RoundedOutline({w * 0.5f, h * 0.5f}, shape.cornerRadius * std::min(w, h), outline);
      for (Vec2& p : outline) p = toScreen(p);
      FillPolygon(outline.data(), static_cast<int>(outline.size()), {px, py}, color);
      return;
    }
    case Shape::Kind::Polygon: {
      std::vector<Vec2> pts;
      pts.reserve(shape.points.size());
      Vec2 c{0, 0};
      for (Vec2 p : shape.points) {
        pts.push_back(toScreen({p.x * w, p.y * h}));
        c = c + pts.back();
      }
      if (pts.empty()) return;
      c = c * (1.0f / static_cast<float>(pts.size()));
      FillPolygon(pts.data(), static_cast<int>(pts.size()), c, color);
      return;
    }
  }
}

void SdlCanvas::Draw(const DrawList& list, int outputW, int outputH) {
  viewport_ = FitPortrait(outputW, outputH);
  const int tw = viewport_.w * kSupersample, th = viewport_.h * kSupersample;
  if (!target_ || tw != targetW_ || th != targetH_) {
    if (target_) SDL_DestroyTexture(target_);
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, tw, th);
    if (target_) SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    targetW_ = tw;
    targetH_ = th;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 12, 12, 16, 255);
  SDL_RenderClear(renderer_);

  const SDL_Color bg = ToSdl(list.background);
  const bool offscreen = target_ && SDL_SetRenderTarget(renderer_, target_) == 0;
  const float outW = offscreen ? static_cast<float>(tw) : static_cast<float>(viewport_.w);
  const float outH = offscreen ? static_cast<float>(th) : static_cast<float>(viewport_.h);
  const float ox = offscreen ? 0.0f : static_cast<float>(viewport_.x);
  const float oy = offscreen ? 0.0f : static_cast<float>(viewport_.y);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  if (offscreen) {
    SDL_RenderClear(renderer_);
  } else {
    SDL_RenderFillRect(renderer_, &viewport_);
  }
  const float scale = outH / list.viewHeight;
  for (const platform::DrawItem& item : list.world) {
    DrawItem(item, list.cameraCenter.x, list.cameraCenter.y, scale, ox + outW * 0.5f, oy + outH * 0.5f);
  }
  if (offscreen) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, target_, nullptr, &viewport_);
  }

  // Screen layers: reference canvas (1080 x 1920, y up) onto the viewport at its real pixels.
  const float cs = static_cast<float>(viewport_.h) / kCanvasHeight;
  for (const DrawList::Layer& layer : list.screen) {
    for (const platform::DrawItem& item : layer.shapes) {
      DrawItem(item, 0, 0, cs, viewport_.x, viewport_.y + viewport_.h);
    }
  }
}

bool SdlCanvas::SavePng(const std::string& path) {
  if (viewport_.w <= 0 || viewport_.h <= 0) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, viewport_.w, viewport_.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  bool ok = SDL_RenderReadPixels(renderer_, &viewport_, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
  ok = ok && IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace platform
