// Drawing cost on the software renderer (no display, no GPU): one frame of the largest board — 14
// tubes of capacity 5 over the background, five balls in flight, a celebration's particles and a
// small top bar of UI — at 540x960 and at 1080x1920 (the budget is 8 ms a frame at 540x960), and the
// time from nothing to the first drawn frame: engine, art manifest, board, fonts, every picture
// rasterised, first draw (the budget is 500 ms).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/SoftwareTarget.h"
#include "board/LevelTubesPositions.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/Screen.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/StackScene.h"

namespace {

using namespace engine;

const char* const kColours[] = {"green",     "blue",      "yellow", "magenta",     "orange", "gray",
                                "lightblue", "lightpink", "white",  "lightyellow", "generic"};
constexpr int kTubes = 14;
constexpr int kCapacity = 5;

// The board and what moves on it.
struct Board {
  std::vector<Transform*> flying;
  std::vector<Vector3> from, to;
  ParticleSystem* sparkles = nullptr;

  void Build() {
    Sprites::LoadManifest(std::string(BALLSORT_SOURCE_DIR) + "/assets/art/manifest.json");
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform()->set_position({0, 0, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->set_orthographicSize(StackScene::kCameraSize);
    cam->set_backgroundColor(Color::FromBytes(22, 27, 71));
    GameObject* bg = GameObject::Create("Background");
    bg->transform()->set_localScale({1.6f, 1.6f, 1});
    bg->AddComponent<SpriteRenderer>()->set_sprite("bg_1");

    GameObject* root = GameObject::Create("Board");
    root->transform()->set_position({0, StackScene::kBoardY, 0});
    LevelTubesPositions layout(kTubes, kCapacity);
    const float height = kCapacity + 0.5f;
    int colour = 0;
    std::vector<Transform*> tubes;
    for (int i = 0; i < kTubes; ++i) {
      GameObject* tube = GameObject::Create("tube", root->transform());
      tube->transform()->set_localPosition(layout.GetLocalPosition(i, 1, 100));
      tube->transform()->set_localScale(
          layout.GetLocalScale({StackScene::kTubeScale, StackScene::kTubeScale, 1}, 1, 100));
      auto* sr = tube->AddComponent<SpriteRenderer>();
      sr->set_sprite("tube_set1_dark");
      sr->set_drawMode(SpriteDrawMode::Sliced);
      sr->set_size({1.25f, height});
      sr->set_sortingOrder(1);
      tubes.push_back(tube->transform());
      for (int k = 0; k < kCapacity - (i % 3 == 0 ? 1 : 0); ++k) {
        GameObject* ball = GameObject::Create("ball", tube->transform());
        ball->transform()->set_localPosition({0, 0.7f - height + float(k), 0});
        auto* b = ball->AddComponent<SpriteRenderer>();
        b->set_sprite(std::string("ball_set1_") + kColours[colour++ % 11]);
        b->set_sortingOrder(3);
      }
    }
    // Five pours under way: a ball each, flying in an arc from one tube's lift point to another's.
    for (int p = 0; p < 5; ++p) {
      GameObject* ball = GameObject::Create("flying");
      auto* b = ball->AddComponent<SpriteRenderer>();
      b->set_sprite(std::string("ball_set1_") + kColours[p]);
      b->set_sortingOrder(5);
      ball->transform()->set_localScale({0.5f, 0.5f, 1});
      flying.push_back(ball->transform());
      from.push_back(tubes[p]->TransformPoint({0, 0.85f, 0}));
      to.push_back(tubes[kTubes - 1 - p]->TransformPoint({0, 0.85f, 0}));
    }
    GameObject* fx = GameObject::Create("Celebration");
    fx->transform()->set_position({0, 3, 0});
    sparkles = fx->AddComponent<ParticleSystem>();
    sparkles->sprite = Sprites::Find("particle_sparkle");
    sparkles->rateOverTime = 120;
    sparkles->startLifetime = MinMaxFloat(0.4f, 0.8f);
    sparkles->startSpeed = MinMaxFloat(1, 3);
    sparkles->startSize = MinMaxFloat(0.2f, 0.5f);
    sparkles->angularVelocity = MinMaxFloat(-90, 90);
    sparkles->sortingOrder = 10;

    GameObject* canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    canvasGo->AddComponent<Canvas>()->referenceResolution = {1080, 1920};
    for (int i = 0; i < 4; ++i) {
      GameObject* go = GameObject::CreateWith<RectTransform>("button", canvasGo->transform());
      dynamic_cast<RectTransform*>(go->transform())
          ->SetLayout({0, 1}, {0, 1}, {0, 1}, {40.0f + 260 * i, -40}, {220, 140});
      go->AddComponent<Image>()->color = Color(1, 1, 1, 0.25f);
    }
    for (const char* text : {"<b>Level 1000</b>", "Moves <color=#ffd24a>12</color>/40", "00:42"}) {
      GameObject* go = GameObject::CreateWith<RectTransform>("label", canvasGo->transform());
      dynamic_cast<RectTransform*>(go->transform())
          ->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, -200}, {-80, 90});
      auto* t = go->AddComponent<Text>();
      t->fontSize = 56;
      t->alignment = TextAnchor::MiddleCenter;
      t->set_text(text);
    }
  }

  void Animate(int frame) {
    for (size_t i = 0; i < flying.size(); ++i) {
      float t = float((frame + int(i) * 7) % 40) / 40.0f;
      Vector3 p = from[i] + (to[i] - from[i]) * t;
      p.y += std::sin(t * 3.14159f) * 2.0f;
      flying[i]->set_position(p);
    }
  }
};

void BM_FrameOfTheLargestBoard(benchmark::State& state) {
  Debug::SetEcho(false);
  SdlRuntime::EnsureFonts();
  Engine engine;
  SoftwareTarget target(int(state.range(0)), int(state.range(1)));
  Board board;
  board.Build();
  SceneRenderer renderer(target.renderer);
  int frame = 0;
  for (int i = 0; i < 30; ++i) {  // warm: every picture rasterised, the effect in full flow
    board.Animate(frame++);
    engine.Frame(1.0 / 60.0);
    renderer.Draw();
  }
  for (auto _ : state) {
    board.Animate(frame++);
    engine.Frame(1.0 / 60.0);
    renderer.Draw();
    SDL_RenderFlush(target.renderer);
  }
  const SceneRenderer::Stats& s = renderer.stats();
  state.counters["sprites"] = s.sprites;
  state.counters["particles"] = s.particles;
  state.counters["texts"] = s.texts;
  state.counters["rasters"] = double(renderer.sprites().rasterCount());
  Screen::Reset();
}
BENCHMARK(BM_FrameOfTheLargestBoard)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// Everything from an empty process-level cache: engine, manifest, board, renderer, first draw.
// Fonts are opened on the first iteration only (they stay open for the process), so the first
// iteration is the cold start; the benchmark reports the mean and the counter the first one.
void BM_StartToFirstDrawnFrame(benchmark::State& state) {
  Debug::SetEcho(false);
  double first = -1;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    SdlRuntime::EnsureFonts();
    {
      Engine engine;
      Sprites::Clear();
      SoftwareTarget target(540, 960);
      Board board;
      board.Build();
      SceneRenderer renderer(target.renderer);
      engine.Frame(1.0 / 60.0);
      renderer.Draw();
      SDL_RenderFlush(target.renderer);
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (first < 0) first = ms;
  }
  state.counters["first_ms"] = first;
  Screen::Reset();
}
BENCHMARK(BM_StartToFirstDrawnFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
