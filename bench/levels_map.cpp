// The levels map on the software renderer (no display, no GPU): one frame of the map scrolling
// through a path of 1001 levels with every button, stone and background tile it holds, at 540x960
// (the budget is 8 ms a frame) and 1080x1920, and opening the map: building it and laying out its
// buttons on its first frame (the budget is 50 ms), with the first drawn frame as a counter.
//
//   bench_levels_map --screenshots DIR   writes the map of each of the five paths at both sizes
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchSetup.h"
#include "bench/SoftwareTarget.h"
#include "board/GameplayManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Sprites.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/Screenshot.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "progress/GameSettings.h"
#include "ui/LevelsMap.h"

namespace {

using namespace engine;

// Progress worth showing: 37 levels of "Challenge" won with a mix of stars, so "Classic" and "Basic"
// are open and "Casual" and "Epic" locked.
void FreshProgress() {
  BenchFreshInstall();
  Sprites::LoadManifest(std::string(BALLSORT_SOURCE_DIR) + "/assets/art/manifest.json");
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(37);
  for (int level = 1; level < 37; ++level)
    GameSettings::SetLevelStars(level, {level % 2 == 0, level % 3 != 0, level % 5 == 0});
}

GameplayManager* MakeBoard() {
  ConstructionScope scope;
  GameObject* go = GameObject::Create("Board");
  auto* board = go->AddComponent<GameplayManager>();
  board->startsLevelsItself = false;
  return board;
}

void BM_FrameOfTheScrollingMap(benchmark::State& state) {
  SdlRuntime::EnsureFonts();
  Engine engine;
  FreshProgress();
  GameSettings::MaxLevel(1001);  // every button open, numbered and starred: the heaviest map
  SoftwareTarget target(int(state.range(0)), int(state.range(1)));
  MakeBoard();
  LevelsMap* map = LevelsMap::Build();
  SceneRenderer renderer(target.renderer);
  engine.Frame(1.0 / 60.0);
  // Scroll down and back up in small steps, as a long drag would.
  float value = 1, step = -0.0015f;
  auto next = [&] {
    value += step;
    if (value < 0 || value > 1) step = -step;
    map->scrollNormalizedValue = value;
    map->OnScrollLevels();
  };
  for (int i = 0; i < 60; ++i) {  // warm: the pictures near the top rasterised
    next();
    engine.Frame(1.0 / 60.0);
    renderer.Draw();
  }
  for (auto _ : state) {
    next();
    engine.Frame(1.0 / 60.0);
    renderer.Draw();
    SDL_RenderFlush(target.renderer);
  }
  state.counters["levels"] = map->levelsCount;
  state.counters["images"] = renderer.stats().images;
  state.counters["objects"] = double(engine.objects().size());
  Screen::Reset();
}
BENCHMARK(BM_FrameOfTheScrollingMap)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// Building the map and its first frame, which lays out every button of the path.
void BM_OpenTheMap(benchmark::State& state) {
  SdlRuntime::EnsureFonts();
  Engine engine;
  FreshProgress();
  GameSettings::SelectedPathIndex(int(state.range(0)));
  SoftwareTarget target(540, 960);
  MakeBoard();
  double firstDraw = 0;
  int levels = 0;
  for (auto _ : state) {
    LevelsMap* map = LevelsMap::Build();
    engine.Frame(1.0 / 60.0);
    levels = map->levelsCount;
    state.PauseTiming();
    {
      SceneRenderer renderer(target.renderer);
      auto t0 = std::chrono::steady_clock::now();
      renderer.Draw();
      SDL_RenderFlush(target.renderer);
      firstDraw = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    engine::Destroy(map->gameObject());
    engine.Frame(1.0 / 60.0);
    state.ResumeTiming();
  }
  state.counters["levels"] = levels;
  state.counters["first_draw_ms"] = firstDraw;
  Screen::Reset();
}
BENCHMARK(BM_OpenTheMap)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

int WriteScreenshots(const std::filesystem::path& dir) {
  SdlRuntime::EnsureFonts();
  std::filesystem::create_directories(dir);
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    Engine engine;
    FreshProgress();
    Screen::SetResolution(w, h);
    MakeBoard();
    LevelsMap* map = LevelsMap::Build();
    engine.RunFrames(2);
    for (int path = 0; path < 5; ++path) {
      GameSettings::SelectedPathIndex(path);
      map->UpdateLevels();
      engine.RunSeconds(1.5);
      const auto file = dir / ("map_" + std::to_string(w) + "x" + std::to_string(h) + "_path" +
                               std::to_string(path) + ".png");
      if (!Screenshot::Save(file)) return 1;
    }
    // Where two pages of road meet, and the end of the road.
    GameSettings::SelectedPathIndex(0);
    GameSettings::MaxLevel(70);
    map->UpdateLevels();
    engine.RunSeconds(1.5);
    if (!Screenshot::Save(dir / ("map_" + std::to_string(w) + "x" + std::to_string(h) + "_pages.png")))
      return 1;
    map->scrollNormalizedValue = 0;
    map->OnScrollLevels();
    engine.RunFrames(2);
    if (!Screenshot::Save(dir / ("map_" + std::to_string(w) + "x" + std::to_string(h) + "_end.png")))
      return 1;
    Screenshot::Release();
  }
  Screen::Reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshots") == 0) return WriteScreenshots(argv[i + 1]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
