#pragma once
// Runs the engine in a window: a resizable portrait window (9:16 unless told otherwise) that follows
// the display's density, an accelerated renderer with vsync (SDL's software renderer when no
// accelerated one starts), the engine's frames at the pace of real time, mouse and touch input, real
// sound, and the application's pause when the window is minimised or hidden. Closing the window quits
// the game (every component hears it and the preferences are committed), and so does another program
// destroying the window.
#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/RasterDiskCache.h"
#include "engine/backend/sdl/SdlEventTranslator.h"
#include "engine/backend/sdl/X11WindowWatch.h"

namespace engine {

class SceneRenderer;

class WindowBackend {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  struct Options {
    int width = 0, height = 0;  // window size in points; 0: fit the display at 9:16
    bool vsync = true;
    bool software = false;  // skip the accelerated renderer
    bool sound = true;
    std::string title = "Ball Sort";
    std::filesystem::path icon;  // an SVG for the task bar; empty: the system's default icon
  };

  WindowBackend();
  ~WindowBackend();
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  // Opens the window. With no display (or no video driver) it returns false and says why in `error`.
  bool Open(const Options& options, std::string* error);
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  // Runs frames until the game quits or the window closes, one a refresh of the display: where vsync
  // makes presenting wait for the display that paces the loop, elsewhere (no vsync, or a vsync that
  // does not wait, found out over the first frames) a sleep until the next frame is due.
  void Run();
  // Runs up to `count` frames of `frameSeconds` each, kept to the pace of real time (scripts).
  void RunFrames(int count, double frameSeconds);
  // Called after every frame.
  std::function<void()> afterFrame;

  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  SceneRenderer* scene() const { return scene_.get(); }
  bool softwareRenderer() const { return software_; }

 private:
  bool Frame(double seconds);  // false once the game should stop
  void PumpEvents();
  void UpdateSizes();
  void SetIcon(const std::filesystem::path& file);
  void Draw();
  void RequestQuit();
  void ProbeVsync(TimePoint start);
  enum class Vsync { Unknown, Blocks, DoesNotBlock };

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<RasterDiskCache> pictures_;  // outlives the scene that draws from it
  std::unique_ptr<SceneRenderer> scene_;
  SdlEventTranslator translator_;
  X11WindowWatch watch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool software_ = false;
  bool vsync_ = false;
  bool pausedByWindow_ = false;
  bool quit_ = false;
  bool presented_ = false;  // the engine's draw hook presented a picture this frame
  Vsync presentBlocks_ = Vsync::Unknown;
  bool previousPresented_ = false;
  std::vector<TimePoint> presentedTimes_;
  std::chrono::duration<double> framePeriod_{1.0 / 60};
  TimePoint last_{}, next_{};
};

}  // namespace engine
