#include "platform/sdl/SdlOffscreen.h"

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/sdl/SdlCanvas.h"

namespace platform {
namespace {

class SdlOffscreen : public OffscreenRenderer {
 public:
  explicit SdlOffscreen(std::string assets) : assets_(std::move(assets)) {}
  ~SdlOffscreen() override {
    canvas_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }

  void Draw(const DrawList& list) override {
    constexpr int kWidth = 540, kHeight = 960;
    // Made at the first capture, so that a run that never captures never touches SDL.
    if (!canvas_) {
      if (!surface_) surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
      if (surface_ && !renderer_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
      if (!renderer_) {
        Log::Warning(std::string("headless: no offscreen renderer: ") + SDL_GetError());
        return;
      }
      canvas_ = std::make_unique<SdlCanvas>(renderer_, assets_);
    }
    canvas_->Draw(list, kWidth, kHeight);
  }

  bool SavePng(const std::string& path) override { return canvas_ && canvas_->SavePng(path); }

 private:
  std::string assets_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlCanvas> canvas_;
};

}  // namespace

std::unique_ptr<OffscreenRenderer> MakeSdlOffscreen(std::string assetsFolder) {
  return std::make_unique<SdlOffscreen>(std::move(assetsFolder));
}

}  // namespace platform
