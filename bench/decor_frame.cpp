// What the start screen's decoration costs a frame on the software renderer (no display, no GPU):
// the same plain background with and without the decoration (pouring tube, particles, bubbles,
// drifting pictures, scrolling pattern), at 540x960 and 1080x1920. Each figure is the mean and the
// worst of 300 frames (engine frame plus draw) after 120 warm frames in which every picture is
// rasterised. With `--screenshot DIR` it also writes decor_540x960.png and decor_1080x1920.png.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "decor/MenuDecoration.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Sprites.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/Screenshot.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

struct Figures {
  double meanMs = 0, worstMs = 0;
  int images = 0;
};

void BuildScreen(bool decorated) {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  camGo->transform()->set_position({0, 0, -10});
  camGo->AddComponent<Camera>()->set_backgroundColor(Color::FromBytes(22, 27, 71));
  GameObject* canvasGo = GameObject::CreateWith<RectTransform>("StartScreen");
  auto* canvas = canvasGo->AddComponent<Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = 12;
  GameObject* bg = GameObject::CreateWith<RectTransform>("Plain", canvasGo->transform());
  static_cast<RectTransform*>(bg->transform())->StretchToParent();
  bg->AddComponent<Image>()->color = Color::FromBytes(0x23, 0x2B, 0x6E);
  if (decorated) MenuDecoration::Build(canvasGo->transform());
}

Figures Measure(int width, int height, bool decorated, const char* screenshot) {
  Engine engine;
  Screen::SetResolution(width, height);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* target = SDL_CreateSoftwareRenderer(surface);
  Figures f;
  {
    SceneRenderer renderer(target);
    BuildScreen(decorated);
    for (int i = 0; i < 120; ++i) {
      engine.Frame(1.0 / 60.0);
      renderer.Draw();
    }
    double total = 0;
    const int frames = 300;
    for (int i = 0; i < frames; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame(1.0 / 60.0);
      renderer.Draw();
      SDL_RenderFlush(target);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      total += ms;
      f.worstMs = std::max(f.worstMs, ms);
    }
    f.meanMs = total / frames;
    f.images = renderer.stats().images;
    if (screenshot) {
      // Into the middle of a cycle, so the picture shows balls on their way out of the tube.
      for (int i = 0; i < 120; ++i) engine.Frame(1.0 / 60.0);
      if (!Screenshot::Save(screenshot)) std::fprintf(stderr, "could not write %s\n", screenshot);
      Screenshot::Release();
    }
  }
  SDL_DestroyRenderer(target);
  SDL_FreeSurface(surface);
  Screen::Reset();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) shots = argv[i + 1];
  Debug::SetEcho(false);
  SdlRuntime::EnsureFonts();
  Sprites::LoadManifest(std::string(BALLSORT_SOURCE_DIR) + "/assets/art/manifest.json");
  std::printf("%-10s %-10s %10s %10s %8s\n", "size", "screen", "mean ms", "worst ms", "images");
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    for (bool decorated : {false, true}) {
      std::string file;
      if (decorated && !shots.empty())
        file =
            (std::filesystem::path(shots) / ("decor_" + std::to_string(w) + "x" + std::to_string(h) + ".png"))
                .string();
      Figures f = Measure(w, h, decorated, file.empty() ? nullptr : file.c_str());
      std::printf("%4dx%-5d %-10s %10.2f %10.2f %8d\n", w, h, decorated ? "decorated" : "plain", f.meanMs,
                  f.worstMs, f.images);
    }
  }
  return 0;
}
