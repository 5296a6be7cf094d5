#include "engine/backend/sdl/WindowBackend.h"

#include <SDL_image.h>

#include <algorithm>
#include <filesystem>

#include "engine/AudioDevice.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SdlAudioDevice.h"
#include "engine/backend/sdl/SdlRuntime.h"

namespace engine {

namespace {
// Without vsync the loop still keeps to about this many frames a second.
constexpr double kFallbackFrameSeconds = 1.0 / 60.0;
// While the game is paused the loop only listens for the window coming back.
constexpr Uint32 kPausedPollMs = 50;

double Now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

void SleepUntil(double t) {
  for (double now = Now(); now < t; now = Now()) {
    double left = t - now;
    if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000));
  }
}
}  // namespace

WindowBackend::WindowBackend() = default;
WindowBackend::~WindowBackend() {
  Close();
}

bool WindowBackend::Open(const Options& options, std::string* error) {
  // Touches come as touches and the mouse as the mouse; neither is made up from the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
  std::string why;
  if (!SdlRuntime::EnsureVideo(&why)) {
    if (error) *error = why.empty() ? "no display" : why;
    return false;
  }
  int w = options.width, h = options.height;
  if (w <= 0 || h <= 0) {
    SDL_Rect usable{0, 0, 540, 960};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 540, 1000};
    h = std::clamp(int(usable.h * 0.9), 320, 960);
    w = h * 9 / 16;
  }
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
  if (!window_) {
    if (error) *error = std::string("the window could not be opened: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  SetIcon(options.icon);
  if (!options.software) {
    renderer_ = SDL_CreateRenderer(
        window_, -1, SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!renderer_)
      Debug::LogWarning(std::string("accelerated drawing is not available (") + SDL_GetError() +
                        "); the game draws in software");
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    if (error) *error = std::string("nothing can draw into the window: ") + SDL_GetError();
    Close();
    return false;
  }
  watch_.Watch(window_);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  Debug::Log(std::string("window: ") + std::to_string(w) + "x" + std::to_string(h) + ", drawing with " +
             info.name + (vsync_ ? " (vsync)" : ""));
  // The window system's own hide-and-show while a window first maps is not the player leaving.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_WINDOWEVENT);
  UpdateSizes();

  Input::Install();
  Input::touchSupported = SDL_GetNumTouchDevices() > 0;
  if (options.sound) AudioDevice::Set(std::make_unique<SdlAudioDevice>());
  std::weak_ptr<bool> alive = alive_;
  Engine::Current().AddFrameHook(FramePhase::Draw, [this, alive] {
    if (!alive.expired()) Draw();
  });
  last_ = 0;
  return true;
}

void WindowBackend::SetIcon(const std::filesystem::path& file) {
  if (file.empty()) return;
  SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
  SDL_Surface* icon = rw ? IMG_LoadSizedSVG_RW(rw, 64, 64) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!icon) {
    Debug::LogWarning("the window icon " + file.string() +
                      " cannot be read; the window has the default icon");
    return;
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void WindowBackend::Close() {
  alive_ = std::make_shared<bool>(true);  // the old hook's token is gone, so it no longer draws
  scene_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  watch_.Release();
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowBackend::UpdateSizes() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) pw = ww, ph = wh;
  translator_.SetSizes(ww, wh, pw, ph);
  Screen::SetResolution(pw, ph);
  float ddpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    Screen::SetDpi(ddpi * float(pw) / float(std::max(1, ww)));
}

void WindowBackend::Draw() {
  if (!renderer_ || watch_.gone()) return;
  // Made on the first frame, once the program has said where the assets (and the font list) are.
  if (!scene_) scene_ = std::make_unique<SceneRenderer>(renderer_);
  scene_->Draw();
  SDL_RenderPresent(renderer_);
}

void WindowBackend::RequestQuit() {
  if (quit_) return;
  quit_ = true;
  Engine::Current().Quit();
}

void WindowBackend::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (watch_.Handle(e)) {
      Debug::Log("the window was destroyed by another program: the game ends as when it is closed");
      RequestQuit();
      continue;
    }
    switch (translator_.Handle(e)) {
      case SdlEventTranslator::Action::Quit:
        RequestQuit();
        break;
      case SdlEventTranslator::Action::Pause:
        if (!Engine::Current().paused()) {
          Debug::Log("window hidden: the game is paused");
          Engine::Current().SetPaused(true);
          pausedByWindow_ = true;
        }
        break;
      case SdlEventTranslator::Action::Resume:
        if (pausedByWindow_) {
          Debug::Log("window shown: the game goes on");
          pausedByWindow_ = false;
          Engine::Current().SetPaused(false);
          last_ = 0;  // the time away is not a frame
        }
        break;
      case SdlEventTranslator::Action::Resized:
        UpdateSizes();
        break;
      case SdlEventTranslator::Action::None:
        break;
    }
  }
  // A request on the window failed before the server's word that it is gone arrived.
  if (watch_.gone() && !quit_) {
    Debug::Log("the window is gone: the game ends as when it is closed");
    RequestQuit();
  }
}

bool WindowBackend::Frame(double seconds) {
  if (!window_) return false;
  PumpEvents();
  Engine& engine = Engine::Current();
  if (quit_ || engine.quitRequested()) return false;
  if (pausedByWindow_) {
    SDL_Delay(kPausedPollMs);
    return true;
  }
  engine.Frame(seconds);
  if (afterFrame) afterFrame();
  return !engine.quitRequested();
}

void WindowBackend::Run() {
  while (window_) {
    const double start = Now();
    const double seconds = last_ == 0 ? kFallbackFrameSeconds : start - double(last_) / 1e9;
    last_ = uint64_t(start * 1e9);
    if (!Frame(std::clamp(seconds, 0.0, 0.25))) break;
    if (!vsync_) SleepUntil(start + kFallbackFrameSeconds);
  }
}

void WindowBackend::RunFrames(int count, double frameSeconds) {
  for (int i = 0; i < count && window_; ++i) {
    const double start = Now();
    if (!Frame(frameSeconds)) break;
    SleepUntil(start + frameSeconds);
  }
}

}  // namespace engine
