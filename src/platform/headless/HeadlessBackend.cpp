#include "platform/headless/HeadlessBackend.h"

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/sdl/SdlCanvas.h"

namespace platform {

// A software renderer on a plain surface: needs no video driver, so captures work on any machine.
struct HeadlessBackend::Offscreen {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlCanvas> canvas;
  ~Offscreen() {
    canvas.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
};

HeadlessBackend::HeadlessBackend(float frameSeconds, std::string assetsFolder)
    : frameSeconds_(frameSeconds), assets_(std::move(assetsFolder)) {}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::Draw(const DrawList& list) {
  constexpr int kWidth = 540, kHeight = 960;
  if (!offscreen_) {
    auto off = std::make_unique<Offscreen>();
    off->surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (off->surface) off->renderer = SDL_CreateSoftwareRenderer(off->surface);
    if (!off->renderer) {
      Log::Warning(std::string("headless: no offscreen renderer: ") + SDL_GetError());
      return;
    }
    off->canvas = std::make_unique<SdlCanvas>(off->renderer, assets_);
    offscreen_ = std::move(off);
  }
  offscreen_->canvas->Draw(list, kWidth, kHeight);
}

bool HeadlessBackend::SaveLastFrame(const std::string& path) {
  return offscreen_ && offscreen_->canvas->SavePng(path);
}

}  // namespace platform
