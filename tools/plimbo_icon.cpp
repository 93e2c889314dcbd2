// Draws the program's icon from the game's own ball: the player as the game builds it, drawn by
// the game's renderer on the headless backend, cut to a square with rounded corners.
//   plimbo-icon OUT.png [SIZE]
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "input/InputController.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/render/Camera.h"
#include "platform/sdl/SdlOffscreen.h"
#include "player/Player.h"
#include "scenes/Scenes.h"

using namespace platform;

namespace {

// The sky of the game's first screen, behind the ball.
const Color kSky{0.40f, 0.66f, 0.90f, 1};

bool RenderBall(const std::string& frame) {
  HeadlessBackend backend(1.0f / 60.0f, MakeSdlOffscreen());
  Engine engine(backend);
  RegisterGameContent(engine);
  engine.RegisterScene("Icon", [](Scene& scene) {
    GameObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.setTag("MainCamera");
    cameraObject.transform().setPosition({0, 0.05f, -10});
    auto& camera = cameraObject.AddComponent<Camera>();
    // The ball with its wings spans about a unit: the square cut from the view's middle holds it.
    camera.orthographicSize = 1.3f;
    camera.backgroundColor = kSky;
    // The player listens for taps from its start on; nothing will tap here.
    auto& input = scene.CreateObject("UserController").AddComponent<UserController>();
    BuildPlayer(scene).GetComponent<Player>()->input = Ref<InputController>(&input);
  });
  engine.LoadScene("Icon");
  for (int i = 0; i < 3; ++i) engine.Iterate();
  bool ok = false;
  engine.RequestCapture(frame, [&ok](bool written) { ok = written; });
  engine.Iterate();
  engine.FinishCaptures();
  return ok;
}

// The middle square of the frame, scaled to size x size, outside a rounded square transparent.
bool Cut(const std::string& frame, const std::string& out, int size) {
  SDL_Surface* full = IMG_Load(frame.c_str());
  if (!full) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(full, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(full);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (!rgba || !icon) return false;
  const int side = std::min(rgba->w, rgba->h);
  SDL_Rect from{(rgba->w - side) / 2, (rgba->h - side) / 2, side, side};
  SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_NONE);
  SDL_BlitScaled(rgba, &from, icon, nullptr);
  const float radius = size * 0.22f;
  auto* pixels = static_cast<Uint8*>(icon->pixels);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Distance outside the rounded square, for a one-pixel soft edge.
      const float cx = std::clamp(x + 0.5f, radius, size - radius), cy = std::clamp(y + 0.5f, radius, size - radius);
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
      const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
      Uint8& alpha = pixels[y * icon->pitch + x * 4 + 3];
      alpha = static_cast<Uint8>(std::lround(alpha * coverage));
    }
  }
  const bool ok = IMG_SavePNG(icon, out.c_str()) == 0;
  SDL_FreeSurface(icon);
  SDL_FreeSurface(rgba);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: plimbo-icon OUT.png [SIZE]\n", stderr);
    return 2;
  }
  const std::string out = argv[1];
  const int size = argc > 2 ? std::atoi(argv[2]) : 256;
  if (size < 16 || size > 1024) {
    std::fputs("error: SIZE must be from 16 to 1024\n", stderr);
    return 2;
  }
  const std::string frame = out + ".frame.png";
  const bool ok = RenderBall(frame) && Cut(frame, out, size);
  std::remove(frame.c_str());
  if (!ok) {
    std::fprintf(stderr, "error: cannot draw the icon into %s: %s\n", out.c_str(), SDL_GetError());
    return 1;
  }
  return 0;
}
