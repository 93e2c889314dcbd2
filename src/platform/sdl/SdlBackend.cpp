#include "platform/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <unordered_map>

#include "platform/core/FramePacer.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/sdl/SdlCanvas.h"
#include "platform/sdl/SoftwareGl.h"
#include "platform/ui/Widget.h"

namespace platform {

namespace {
constexpr int kMinWidth = 180, kMinHeight = 320;
}  // namespace

struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlCanvas> canvas;
  Uint64 last = 0;
  // Set when vsync is wanted but the renderer does not wait for the display itself.
  bool pace = false;
  FramePacer pacer;
  bool controllers = false;
  std::unordered_map<SDL_JoystickID, SDL_GameController*> pads;
  // Kept while the window is a plain one, so that leaving full screen (or quitting in it) still
  // knows where the window belongs.
  std::optional<WindowPlacement> windowed;
  // Where a stored place asked the window to open, until the system first says where it went. A
  // window manager may put its frame, not the window, at the asked place (the window then opens a
  // title bar lower at every launch); moving it once more, with the frame now known, settles it.
  std::optional<SDL_Point> askedAt;
  // The part of the display the window must keep its frame within, until the frame is known: a
  // window manager says how thick its frame is only once it has framed the window.
  std::optional<SDL_Rect> fitWithin;
  Uint32 fitUntil = 0;
  bool cursor = true;

  ~Impl() {
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
    if (controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    canvas.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    IMG_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  double Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
  }

  // The refresh rate of the display the window is on (the fallback when the system does not say).
  void FollowDisplay() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
    pacer.SetRate(known ? mode.refresh_rate : 0);
    pacer.Reset();
  }

  void WaitForNextFrame() {
    const double deadline = pacer.NextDeadline(Now());
    // Asleep to within a millisecond, then one short sleep to the deadline. No spinning: nothing
    // here is synced to a display, so waking a few tens of microseconds late costs nothing, and
    // the next deadline does not move with it.
    for (;;) {
      const double left = deadline - Now();
      if (left <= 0) return;
      std::this_thread::sleep_for(std::chrono::duration<double>(left > 0.002 ? left - 0.001 : left));
    }
  }

  void SettlePlace() {
    if (!askedAt) return;
    const SDL_Point asked = *askedAt;
    askedAt.reset();
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    if (x != asked.x || y != asked.y) SDL_SetWindowPosition(window, asked.x, asked.y);
  }

  // Shrinks the window (keeping its shape) and moves it so that it lies within `fitWithin` with its
  // frame: a window exactly the screen's height has its bottom off screen under a title bar. Tried
  // at each move until the frame is told, for a while (without a manager none ever is).
  void FitFrame() {
    if (fitWithin && SDL_GetTicks() > fitUntil) fitWithin.reset();
    if (!fitWithin || (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
      fitWithin.reset();  // a system that cannot tell
      return;
    }
    if (top + left + bottom + right == 0) return;
    const SDL_Rect usable = *fitWithin;
    fitWithin.reset();
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    // A stored place is where the window is meant to be, wherever the manager put it meanwhile.
    if (askedAt) {
      x = askedAt->x;
      y = askedAt->y;
    }
    const int roomW = usable.w - left - right, roomH = usable.h - top - bottom;
    if (w <= 0 || h <= 0 || roomW < kMinWidth || roomH < kMinHeight) return;
    bool move = false;
    if (w > roomW || h > roomH) {
      const double scale = std::min(static_cast<double>(roomW) / w, static_cast<double>(roomH) / h);
      w = std::max(kMinWidth, static_cast<int>(w * scale));
      h = std::max(kMinHeight, static_cast<int>(h * scale));
      SDL_SetWindowSize(window, w, h);
      x = usable.x + left + (roomW - w) / 2;
      y = usable.y + top + (roomH - h) / 2;
      move = true;
    }
    const int fx = std::clamp(x, usable.x + left, usable.x + usable.w - right - w);
    const int fy = std::clamp(y, usable.y + top, usable.y + usable.h - bottom - h);
    if (move || fx != x || fy != y) {
      askedAt = SDL_Point{fx, fy};
      SDL_SetWindowPosition(window, fx, fy);
    }
  }

  void RememberPlacement() {
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
    WindowPlacement p;
    SDL_GetWindowPosition(window, &p.x, &p.y);
    SDL_GetWindowSize(window, &p.width, &p.height);
    if (p.width > 0 && p.height > 0) windowed = p;
  }

  void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads.contains(id)) {
      SDL_GameControllerClose(pad);  // the open count went up; one handle is enough
      return;
    }
    pads[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    Log::Info(std::string("game controller connected: ") + (name ? name : "unnamed"));
  }

  void ClosePad(SDL_JoystickID id) {
    auto it = pads.find(id);
    if (it == pads.end()) return;
    SDL_GameControllerClose(it->second);
    pads.erase(it);
    Log::Info("game controller disconnected");
  }

  // Window pixels to viewport units of the 9:16 view. A point on the bars beside the view comes
  // to the nearest point of its edge: on a phone the bars are a band of the screen under the
  // player's thumb, and a press there must flap (or close a panel) as one just inside would.
  bool ToViewport(float wx, float wy, Vec2& out) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    if (ww <= 0 || wh <= 0) return false;
    const float px = wx * static_cast<float>(ow) / static_cast<float>(ww);
    const float py = wy * static_cast<float>(oh) / static_cast<float>(wh);
    const SDL_Rect v = FitPortrait(ow, oh);
    if (v.w <= 0 || v.h <= 0) return false;
    out = {std::clamp((px - v.x) / static_cast<float>(v.w), 0.0f, 1.0f),
           std::clamp(1.0f - (py - v.y) / static_cast<float>(v.h), 0.0f, 1.0f)};
    return true;
  }
};

namespace {

// The display under the middle of a saved place, or -1: a monitor unplugged since must not leave
// the window where nobody can see it.
int DisplayUnder(const WindowPlacement& p) {
  const SDL_Point middle{p.x + p.width / 2, p.y + p.height / 2};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&middle, &bounds)) return i;
  }
  return -1;
}

// The part of a display that windows may take (less its panels): its whole bounds when the system
// does not say, and empty for a display it does not know.
SDL_Rect UsableBounds(int display) {
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) {
    if (SDL_GetDisplayBounds(display, &r) != 0) r = {0, 0, 0, 0};
  }
  return r;
}

struct Opening {
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 0, h = 0;
};

// The default size, shrunk to the display (keeping its shape) where the display is smaller.
Opening DefaultOpening(int width, int height, const SDL_Rect& usable) {
  Opening o;
  o.w = width;
  o.h = height;
  if (usable.w > 0 && usable.h > 0 && (width > usable.w || height > usable.h)) {
    const double scale = std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
    o.w = std::max(kMinWidth, static_cast<int>(width * scale));
    o.h = std::max(kMinHeight, static_cast<int>(height * scale));
  }
  return o;
}

// A stored size is taken only where it fits the display the window opens on: a window larger than
// the screen opens mostly out of sight, and one past the system's limit does not open at all.
bool Fits(const WindowPlacement& p, const SDL_Rect& usable) {
  return p.width >= kMinWidth && p.height >= kMinHeight && (usable.w <= 0 || (p.width <= usable.w && p.height <= usable.h));
}

std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

namespace {

bool IsSoftwareRenderer(const SDL_RendererInfo& info) {
  return (info.flags & SDL_RENDERER_SOFTWARE) || (info.name && SDL_strcmp(info.name, "software") == 0);
}

int DriverIndex(std::string_view name) {
  for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && name == info.name) return i;
  }
  return -1;
}

// The OpenGL driver's own name for itself, read through the context the renderer made current.
std::string GlRendererString() {
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = get ? get(kGlRenderer) : nullptr;
  return text ? reinterpret_cast<const char*>(text) : "";
}

SDL_Renderer* CreateSoftware(SDL_Window* window, Uint32 flags) {
  // Straight onto the window's own pixels: otherwise SDL may put the window surface itself on an
  // OpenGL texture, which is the very cost this renderer is chosen to avoid.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, DriverIndex("software"), flags);
}

SDL_Renderer* CreateGl(SDL_Window* window, Uint32 flags) {
  for (const char* name : {"opengl", "opengles2"}) {
    const int index = DriverIndex(name);
    if (index < 0) continue;
    if (SDL_Renderer* r = SDL_CreateRenderer(window, index, flags)) return r;
  }
  return nullptr;
}

// Whether this machine plainly has no GPU, so that any OpenGL would draw on the CPU: then there
// is no need to start one (a quarter of a second for Mesa's llvmpipe) only to ask it its name.
std::string NoGpuReason() {
#if defined(__linux__) && !defined(__ANDROID__)
  const char* forced = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && SDL_strcmp(forced, "0") != 0) return "LIBGL_ALWAYS_SOFTWARE is set";
  std::error_code error;
  if (!std::filesystem::exists("/dev/dri", error)) return "no GPU device in /dev/dri";
#endif
  return {};
}

SDL_Renderer* CreateRenderer(SDL_Window* window, const SdlBackend::Options& options) {
  using Renderer = SdlBackend::Renderer;
  const Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  SDL_Renderer* r = nullptr;
  std::string why;
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (options.renderer == Renderer::Auto && forced && *forced) {
    // Forced to software, it still draws straight onto the window: an SDL_FRAMEBUFFER_ACCELERATION
    // of the caller's own outranks the hint set there.
    r = SDL_strcasecmp(forced, "software") == 0 ? CreateSoftware(window, flags) : SDL_CreateRenderer(window, -1, flags);
    why = std::string("SDL_RENDER_DRIVER=") + forced;
  } else if (options.renderer == Renderer::Software) {
    r = CreateSoftware(window, flags);
    why = "asked for";
  } else if (const std::string noGpu = options.renderer == Renderer::Auto ? NoGpuReason() : std::string();
             !noGpu.empty()) {
    r = CreateSoftware(window, flags);
    why = "auto: " + noGpu;
  } else {
    r = CreateGl(window, flags);
    if (r) {
      const std::string gl = GlRendererString();
      why = (options.renderer == Renderer::Gl ? "asked for, " : "auto, ") + (gl.empty() ? std::string("unnamed driver") : gl);
      if (options.renderer == Renderer::Auto && IsSoftwareOpenGl(gl)) {
        SDL_DestroyRenderer(r);
        r = CreateSoftware(window, flags);
        why = "auto: the only OpenGL is " + gl + ", which draws on the CPU";
      }
    } else {
      Log::Warning(std::string("no OpenGL renderer (") + SDL_GetError() + "); using the software renderer");
      r = CreateSoftware(window, flags);
      why = "no OpenGL";
    }
  }
  // Whatever was asked, a window with some renderer beats no game.
  if (!r) r = SDL_CreateRenderer(window, -1, flags);
  if (!r) return nullptr;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  const bool software = IsSoftwareRenderer(info);
  Log::Info(std::string("renderer: ") + (software ? "software" : "gl") + " (" + (info.name ? info.name : "?") + ", " +
            why + ")");
  return r;
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(const Options& options, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  IMG_Init(IMG_INIT_PNG);
  auto impl = std::make_unique<Impl>();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // A saved place goes where it was (centred when that is off every display); a saved size that
  // does not fit the display it would be on gives way to the default one.
  const int home = options.placement ? DisplayUnder(*options.placement) : -1;
  const SDL_Rect usable = UsableBounds(std::max(home, 0));
  const Opening fallback = DefaultOpening(options.width, options.height, usable);
  Opening opening = fallback;
  bool stored = false;
  if (const auto& p = options.placement) {
    stored = Fits(*p, usable);
    if (stored) {
      opening.w = p->width;
      opening.h = p->height;
      if (home >= 0) {
        opening.x = p->x;
        opening.y = p->y;
      }
    } else {
      Log::Warning("the stored window size " + SizeText(p->width, p->height) + " does not fit the display (" +
                   SizeText(usable.w, usable.h) + " usable); opening at " + SizeText(fallback.w, fallback.h));
    }
  }
  // Whatever the system refuses at the stored size, the default size still gets a game.
  for (;;) {
    impl->window = SDL_CreateWindow(options.title.c_str(), opening.x, opening.y, opening.w, opening.h,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (impl->window) impl->renderer = CreateRenderer(impl->window, options);
    if (impl->renderer) break;
    const std::string why = SDL_GetError();
    const bool opened = impl->window != nullptr;
    if (opened) SDL_DestroyWindow(impl->window);
    impl->window = nullptr;
    if (!stored) {
      error = std::string(opened ? "cannot create a renderer: " : "cannot open a window: ") + why;
      return nullptr;
    }
    Log::Warning("cannot open the window at the stored size " + SizeText(opening.w, opening.h) + " (" + why +
                 "); opening at " + SizeText(fallback.w, fallback.h));
    opening = fallback;
    stored = false;
  }
  SDL_SetWindowMinimumSize(impl->window, kMinWidth, kMinHeight);
  // The software renderer takes the vsync flag but presents at once, as does any renderer that
  // does not report vsync: then the loop keeps the display's pace itself instead of spinning.
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(impl->renderer, &info);
  const bool software = IsSoftwareRenderer(info);
#ifdef __EMSCRIPTEN__
  // In a page the browser's animation frames pace the loop; a wait here would only stall the page.
  impl->pace = false;
  (void)software;
#else
  impl->pace = options.vsync && (software || !(info.flags & SDL_RENDERER_PRESENTVSYNC));
#endif
  if (impl->pace) {
    impl->FollowDisplay();
    Log::Info("frames paced to " + std::to_string(static_cast<int>(std::lround(1.0 / impl->pacer.period()))) +
              " Hz (the renderer does not wait for the display)");
  }
  impl->canvas = std::make_unique<SdlCanvas>(impl->renderer, options.assetsFolder);
  if (opening.x != SDL_WINDOWPOS_CENTERED) impl->askedAt = SDL_Point{opening.x, opening.y};
  impl->fitWithin = usable;
  impl->fitUntil = SDL_GetTicks() + 2000;
  impl->FitFrame();
  impl->RememberPlacement();
  if (options.fullScreen) SDL_SetWindowFullscreen(impl->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Controllers already plugged in arrive as device-added events in the first frames.
  impl->controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!impl->controllers) Log::Warning(std::string("no game controller support: ") + SDL_GetError());
  impl->last = SDL_GetPerformanceCounter();
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlBackend::~SdlBackend() = default;

float SdlBackend::FrameSeconds() {
  const Uint64 now = SDL_GetPerformanceCounter();
  const float dt = static_cast<float>(static_cast<double>(now - impl_->last) / static_cast<double>(SDL_GetPerformanceFrequency()));
  impl_->last = now;
  return dt;
}

namespace {
Key ToKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_r: return Key::R;
    case SDLK_p: return Key::P;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_TAB: return Key::Tab;
    case SDLK_F11: return Key::F11;
    case SDLK_s: return Key::S;
    default: return Key::Other;
  }
}

Key PadKey(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return Key::PadSouth;
    case SDL_CONTROLLER_BUTTON_B: return Key::PadEast;
    case SDL_CONTROLLER_BUTTON_START: return Key::PadStart;
    case SDL_CONTROLLER_BUTTON_BACK: return Key::PadBack;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    default: return Key::Other;
  }
}
}  // namespace

void SdlBackend::PollEvents(std::vector<InputEvent>& out) {
  SDL_Event e;
  // Each event dated on the engine's clock by its age, so that a tap acts at the physics step it
  // happened in, not at the frame that happened to pick it up.
  const double now = Time::unscaledTime();
  const Uint32 ticks = SDL_GetTicks();
  while (SDL_PollEvent(&e)) {
    InputEvent ev;
    const Uint32 age = ticks >= e.common.timestamp ? ticks - e.common.timestamp : 0;
    ev.time = std::max(0.0, now - age / 1000.0);
    switch (e.type) {
      case SDL_QUIT:
        ev.kind = InputEvent::Kind::Quit;
        out.push_back(ev);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches arrive as finger events; their mouse copies would tap twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (!impl_->ToViewport(static_cast<float>(e.button.x), static_cast<float>(e.button.y), ev.position) &&
            e.type == SDL_MOUSEBUTTONDOWN) {
          break;  // a window of no size yet
        }
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp;
        out.push_back(ev);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        impl_->ToViewport(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), ev.position);
        ev.kind = InputEvent::Kind::PointerMove;
        out.push_back(ev);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(impl_->window, &ww, &wh);
        const bool inside = impl_->ToViewport(e.tfinger.x * ww, e.tfinger.y * wh, ev.position);
        if (!inside && e.type == SDL_FINGERDOWN) break;
        ev.kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                  : e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                           : InputEvent::Kind::PointerMove;
        ev.pointer = 1 + static_cast<int>(e.tfinger.fingerId % 1000);
        out.push_back(ev);
        break;
      }
      case SDL_MOUSEWHEEL:
        ev.kind = InputEvent::Kind::Wheel;
        ev.wheel = e.wheel.preciseY;
        out.push_back(ev);
        break;
      case SDL_KEYDOWN:
        if (e.key.repeat) break;
        ev.kind = InputEvent::Kind::KeyDown;
        ev.key = ToKey(e.key.keysym.sym);
        ev.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        ev.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        out.push_back(ev);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        impl_->OpenPad(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        impl_->ClosePad(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        ev.kind = InputEvent::Kind::KeyDown;
        ev.key = PadKey(e.cbutton.button);
        if (ev.key != Key::Other) out.push_back(ev);
        break;
      case SDL_TEXTINPUT:
        ev.kind = InputEvent::Kind::TextInput;
        ev.text = e.text.text;
        out.push_back(ev);
        break;
      case SDL_TEXTEDITING:
        ev.kind = InputEvent::Kind::TextEditing;
        ev.text = e.edit.text;
        out.push_back(ev);
        break;
      case SDL_WINDOWEVENT:
        if (impl_->pace && e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) impl_->FollowDisplay();
        if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // The frame may be told only with the first moves; the fit comes before settling the place.
          impl_->FitFrame();
          if (e.window.event == SDL_WINDOWEVENT_MOVED) impl_->SettlePlace();
          impl_->RememberPlacement();
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          ev.kind = InputEvent::Kind::FocusLost;
          out.push_back(ev);
        }
        break;
      default:
        break;
    }
  }
}

void SdlBackend::Draw(const DrawList& list) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  impl_->canvas->Draw(list, w, h);
}

int SdlBackend::lastDrawCalls() const { return impl_->canvas->lastDrawStats().calls; }
int SdlBackend::lastDrawnItems() const { return impl_->canvas->lastDrawStats().items; }
double SdlBackend::lastDrawnPixels() const { return impl_->canvas->lastDrawStats().pixels; }
std::size_t SdlBackend::TextureBytes() const { return impl_->canvas->TextureBytes(); }

bool SdlBackend::ReadLastFrame(FrameImage& out) { return impl_->canvas->ReadPixels(out); }
bool SdlBackend::WritePng(const FrameImage& image, const std::string& path) const { return WritePngFile(image, path); }

void SdlBackend::Present() {
  SDL_RenderPresent(impl_->renderer);
  // A hidden window is not synced to the display; without a rest the loop would spin a core.
  if (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
    SDL_Delay(30);
    impl_->pacer.Reset();
    return;
  }
  if (impl_->pace) impl_->WaitForNextFrame();
}

void SdlBackend::StartTextInput(const CanvasRect& r) {
  SDL_StartTextInput();
  SDL_Window* window = SDL_GetKeyboardFocus();
  if (!window) return;
  // Window coordinates, not output pixels: that is what the IME rectangle is given in.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  const SDL_Rect v = FitPortrait(ww, wh);
  SDL_Rect at;
  at.x = v.x + static_cast<int>(r.x / kCanvasWidth * static_cast<float>(v.w));
  at.y = v.y + static_cast<int>((1.0f - (r.y + r.h) / kCanvasHeight) * static_cast<float>(v.h));
  at.w = static_cast<int>(r.w / kCanvasWidth * static_cast<float>(v.w));
  at.h = static_cast<int>(r.h / kCanvasHeight * static_cast<float>(v.h));
  SDL_SetTextInputRect(&at);
}

void SdlBackend::StopTextInput() { SDL_StopTextInput(); }

void SdlBackend::SetFullScreen(bool on) {
  if (on == fullScreen()) return;
  if (on) impl_->RememberPlacement();
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(std::string("cannot change full screen: ") + SDL_GetError());
  }
}

bool SdlBackend::fullScreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0; }

void SdlBackend::SetCursorVisible(bool visible) {
  impl_->cursor = visible;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlBackend::cursorVisible() const { return impl_->cursor; }

std::optional<WindowPlacement> SdlBackend::windowPlacement() const {
  if (!fullScreen()) impl_->RememberPlacement();
  return impl_->windowed;
}

}  // namespace platform
