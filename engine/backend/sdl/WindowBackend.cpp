#include "engine/backend/sdl/WindowBackend.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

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
// A display that does not say its refresh rate is taken to refresh this often.
constexpr int kDefaultRefreshHz = 60;
// While the game is paused the loop only listens for the window coming back.
constexpr Uint32 kPausedPollMs = 50;
// Frames presented one after another that are timed to tell whether vsync holds frames back; the
// timing goes on while it does, as a display may stop waiting (another screen, a compositor).
constexpr int kVsyncProbeFrames = 30;
// How far from a whole number of refreshes a gap between presents may be and still be vsync's, and
// the share of gaps that must be so.
constexpr double kVsyncJitter = 0.1, kVsyncShare = 0.8;
// A frame that presented and took at least this share of a refresh was held back by vsync.
constexpr double kVsyncHeld = 0.8;

// The name of the OpenGL implementation behind the renderer when it rasterises on the processor
// (Mesa's llvmpipe and its kin, where there is no GPU, as on a virtual display); empty otherwise.
// Such OpenGL costs several times what SDL's own software renderer does for the game's pictures.
std::string CpuDrawnOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
      std::string(info.name).rfind("opengl", 0) != 0)
    return {};
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  if (!name) return {};
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (text.find(cpu) != std::string::npos) return text;
  return {};
}

// A real sleep: the kernel's timers wake within a fraction of a millisecond, so nothing spins.
void SleepUntil(WindowBackend::TimePoint t) {
  std::this_thread::sleep_until(t);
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
    if (!renderer_) {
      Debug::LogWarning(std::string("accelerated drawing is not available (") + SDL_GetError() +
                        "); the game draws in software");
    } else if (const std::string cpu = CpuDrawnOpenGl(renderer_); !cpu.empty()) {
      Debug::Log("window: OpenGL here is drawn by the processor (" + cpu +
                 "); the game draws in software, which costs it less");
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  }
  if (!renderer_) {
    // The software renderer's picture goes to the window as it is; SDL would otherwise pass it through
    // an OpenGL texture, which with no GPU is a second software renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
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
  presentBlocks_ = vsync_ ? Vsync::Unknown : Vsync::DoesNotBlock;
  presentedTimes_.clear();
  // The window system's own hide-and-show while a window first maps is not the player leaving.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_WINDOWEVENT);
  UpdateSizes();
  pictures_ = std::make_unique<RasterDiskCache>(RasterDiskCache::DefaultFolder());

  Input::Install();
  Input::touchSupported = SDL_GetNumTouchDevices() > 0;
  if (options.sound) AudioDevice::Set(std::make_unique<SdlAudioDevice>());
  std::weak_ptr<bool> alive = alive_;
  Engine::Current().AddFrameHook(FramePhase::Draw, [this, alive] {
    if (!alive.expired()) Draw();
  });
  last_ = next_ = TimePoint{};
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
  SDL_DisplayMode mode{};
  const int hz = SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0
                     ? mode.refresh_rate
                     : 0;
  framePeriod_ = std::chrono::duration<double>(1.0 / (hz > 0 ? hz : kDefaultRefreshHz));
  float ddpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    Screen::SetDpi(ddpi * float(pw) / float(std::max(1, ww)));
}

void WindowBackend::Draw() {
  if (!renderer_ || watch_.gone()) return;
  // Made on the first frame, once the program has said where the assets (and the font list) are.
  // Pictures are made in the background: the window keeps its pace while a large one is rasterised.
  if (!scene_) {
    SpriteCache::Options pictures;
    pictures.background = true;
    pictures.disk = pictures_.get();
    scene_ = std::make_unique<SceneRenderer>(renderer_, pictures);
  }
  // A frame that looks exactly as the last one is neither drawn nor presented: an idle board costs
  // next to nothing. While the loop times its presents to learn whether vsync waits, every frame is.
  if (presentBlocks_ == Vsync::Unknown) scene_->Invalidate();
  if (!scene_->Draw(true)) return;
  SDL_RenderPresent(renderer_);
  presented_ = true;
}

void WindowBackend::RequestQuit() {
  if (quit_) return;
  quit_ = true;
  Engine::Current().Quit();
}

void WindowBackend::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The window's contents may be gone: the next frame is drawn and presented whatever it shows.
    if (e.type == SDL_WINDOWEVENT && scene_ &&
        (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
         e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
      scene_->Invalidate();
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
          last_ = next_ = TimePoint{};  // the time away is not a frame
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
    const TimePoint start = Clock::now();
    const double seconds =
        last_ == TimePoint{} ? framePeriod_.count() : std::chrono::duration<double>(start - last_).count();
    last_ = start;
    presented_ = false;
    if (!Frame(std::clamp(seconds, 0.0, 0.25))) break;
    ProbeVsync(start);
    // A present that waited for the display paces the loop itself; otherwise the clock does. (After
    // frames that presented nothing a present may find the display ready at once: the clock again.)
    const TimePoint now = Clock::now();
    const bool waited = presentBlocks_ == Vsync::Unknown ||
                        (presentBlocks_ == Vsync::Blocks && now - start >= kVsyncHeld * framePeriod_);
    if (presented_ && waited) {
      next_ = TimePoint{};
      continue;
    }
    next_ = next_ == TimePoint{} ? start + std::chrono::duration_cast<Clock::duration>(framePeriod_)
                                 : next_ + std::chrono::duration_cast<Clock::duration>(framePeriod_);
    // Far behind (a stall, a pause): start the count again rather than rush to catch up.
    if (next_ < now - std::chrono::duration_cast<Clock::duration>(framePeriod_)) next_ = now;
    SleepUntil(next_);
  }
}

void WindowBackend::ProbeVsync(TimePoint start) {
  if (presentBlocks_ == Vsync::DoesNotBlock) return;
  // Only frames presented one after the other time the present: one between them slept.
  if (!presented_ || !previousPresented_) presentedTimes_.clear();
  previousPresented_ = presented_;
  if (!presented_) return;
  presentedTimes_.push_back(start);
  if (int(presentedTimes_.size()) <= kVsyncProbeFrames) return;
  // A vsync that waits puts frames presented one after another whole refreshes apart (one, or two
  // when a frame takes longer than one); frames it does not hold back come at their own pace.
  int onRefresh = 0;
  for (size_t i = 1; i < presentedTimes_.size(); ++i) {
    const double gap = std::chrono::duration<double>(presentedTimes_[i] - presentedTimes_[i - 1]).count() /
                       framePeriod_.count();
    onRefresh += gap >= 1 - kVsyncJitter && std::fabs(gap - std::round(gap)) <= kVsyncJitter;
  }
  const bool waits = onRefresh >= int(kVsyncShare * double(presentedTimes_.size() - 1));
  presentedTimes_.clear();
  if (waits) {
    presentBlocks_ = Vsync::Blocks;
  } else {
    presentBlocks_ = Vsync::DoesNotBlock;
    Debug::Log("window: vsync does not hold frames a refresh apart here; frames are paced by the clock");
  }
}

void WindowBackend::RunFrames(int count, double frameSeconds) {
  for (int i = 0; i < count && window_; ++i) {
    const TimePoint start = Clock::now();
    if (!Frame(frameSeconds)) break;
    SleepUntil(start +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameSeconds)));
  }
}

}  // namespace engine
