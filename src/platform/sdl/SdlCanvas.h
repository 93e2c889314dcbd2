#pragma once

#include <SDL.h>

#include <string>
#include <unordered_map>

#include "platform/render/DrawList.h"

namespace platform {

// The largest 9:16 rectangle centred in an output of w x h pixels.
SDL_Rect FitPortrait(int w, int h);

// Draws a frame's DrawList with an SDL renderer: the world supersampled into a target texture and
// filtered down (smooth edges for every shape), then screen layers straight onto the output at
// its real pixel size.
class SdlCanvas {
 public:
  SdlCanvas(SDL_Renderer* renderer, std::string assetsFolder);
  ~SdlCanvas();
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  void Draw(const DrawList& list, int outputW, int outputH);
  // Writes the 9:16 view of what was drawn last as a PNG.
  bool SavePng(const std::string& path);
  SDL_Rect viewport() const { return viewport_; }

 private:
  void DrawItem(const platform::DrawItem& item, float cx, float cy, float scale, float originX, float originY);
  void FillPolygon(const Vec2* points, int count, Vec2 center, SDL_Color color);
  SDL_Texture* Picture(const std::string& path);
  SDL_Texture* CircleTexture();

  SDL_Renderer* renderer_;
  std::string assets_;
  SDL_Texture* circle_ = nullptr;
  SDL_Texture* target_ = nullptr;
  int targetW_ = 0, targetH_ = 0;
  SDL_Rect viewport_{0, 0, 0, 0};
  std::unordered_map<std::string, SDL_Texture*> pictures_;
};

}  // namespace platform
