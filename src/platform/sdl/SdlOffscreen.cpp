#include "platform/sdl/SdlOffscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include <deque>
#include <mutex>

#include "platform/sdl/SdlCanvas.h"

namespace platform {
namespace {

// The picture a capture waits for is drawn on the capture writer's thread, not the main one: the
// main thread only copies the frame's draw list. Everything SDL here is made and used there alone.
class SdlOffscreen : public OffscreenRenderer {
 public:
  explicit SdlOffscreen(std::string assets) : state_(std::make_shared<State>()) { state_->assets = std::move(assets); }

  void Draw(const DrawList& list) override {
    auto frame = std::make_shared<Frame>();
    frame->list = list;
    // The shapes belong to the scene, which may be gone by the time the frame is drawn.
    auto own = [&frame](DrawItem& item) {
      frame->shapes.push_back(*item.shape);
      item.shape = &frame->shapes.back();
    };
    for (DrawItem& item : frame->list.world) own(item);
    for (DrawList::Layer& layer : frame->list.screen) {
      for (DrawItem& item : layer.shapes) own(item);
    }
    last_ = std::move(frame);
  }

  bool ReadFrame(FrameImage& out) override {
    if (!last_) return false;
    out.render = [state = state_, frame = last_](FrameImage& image) { return state->Render(*frame, image); };
    return true;
  }

  bool WritePng(const FrameImage& image, const std::string& path) const override { return WritePngFile(image, path); }

 private:
  struct Frame {
    DrawList list;
    std::deque<Shape> shapes;
  };
  struct State {
    std::mutex mutex;  // captures are drawn one at a time, whichever thread asks
    std::string assets;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlCanvas> canvas;
    bool failed = false;

    ~State() {
      canvas.reset();
      if (renderer) SDL_DestroyRenderer(renderer);
      if (surface) SDL_FreeSurface(surface);
    }

    bool Render(const Frame& frame, FrameImage& out) {
      constexpr int kWidth = 540, kHeight = 960;
      std::lock_guard lock(mutex);
      // Made at the first capture, so that a run that never captures never touches SDL.
      if (!canvas && !failed) {
        IMG_Init(IMG_INIT_PNG);
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
        // Not logged here, off the main thread: the capture's failure is, by the engine.
        if (!renderer) {
          failed = true;
          return false;
        }
        canvas = std::make_unique<SdlCanvas>(renderer, assets);
      }
      if (!canvas) return false;
      canvas->Draw(frame.list, kWidth, kHeight);
      return canvas->ReadPixels(out);
    }
  };

  std::shared_ptr<State> state_;
  std::shared_ptr<Frame> last_;
};

}  // namespace

std::unique_ptr<OffscreenRenderer> MakeSdlOffscreen(std::string assetsFolder) {
  return std::make_unique<SdlOffscreen>(std::move(assetsFolder));
}

}  // namespace platform
