// The cost of one engine frame (input, one fixed step, Start, Update, LateUpdate, end of frame)
// over a scene of 5,000 live components, and of the point query and particle step the board uses.
// Figures: time per frame, and per component and per component callback (each live component is
// offered FixedUpdate, Update and LateUpdate once a frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/BoxCollider2D.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ParticleSystem.h"
#include "engine/Physics2D.h"
#include "engine/PlayerPrefs.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/Transform.h"

using namespace engine;

namespace {

// A game component of the ordinary kind: a little work every frame and every fixed step.
class Mover : public ComponentT<Mover> {
 public:
  float speed = 1;
  void FixedUpdate() override {
    transform()->set_localPosition(transform()->localPosition() + Vector3(0, speed * 0.02f, 0));
  }
  void Update() override { speed = -speed; }
};

// Builds the scene: objects of three kinds until `components` components (transforms included) live.
int BuildScene(int components) {
  auto sprite = Sprites::Register({"ball", "ball.svg", {}, {128, 128}, 128, {0.5f, 0.5f}, {}});
  int made = 0, i = 0;
  while (made < components) {
    GameObject* go = GameObject::Create("object");
    go->transform()->set_localPosition({float(i % 50) * 0.1f, float(i / 50) * 0.1f, 0});
    ++made;  // the transform
    switch (i % 3) {
      case 0:
        go->AddComponent<Mover>();
        break;
      case 1:
        go->AddComponent<SpriteRenderer>()->set_sprite(sprite);
        break;
      default:
        go->AddComponent<BoxCollider2D>()->set_size({0.1f, 0.1f});
        break;
    }
    ++made;
    ++i;
  }
  return made;
}

void BM_Frame(benchmark::State& state) {
  Debug::SetEcho(false);
  PlayerPrefs::OpenInMemory();
  Engine engine;
  Input::Install();
  int components = BuildScene(int(state.range(0)));
  engine.Frame(0.02);                       // Start for everything
  for (auto _ : state) engine.Frame(0.02);  // one fixed step a frame
  state.counters["components"] = components;
  state.counters["per_component"] = benchmark::Counter(
      double(components), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_callback"] = benchmark::Counter(
      3.0 * components, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The board's hit test: a touch converted to a world point and asked of every hit area.
void BM_OverlapPoint(benchmark::State& state) {
  Debug::SetEcho(false);
  PlayerPrefs::OpenInMemory();
  Engine engine;
  int n = int(state.range(0));
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("tube");
    go->tag = "Stack";
    go->transform()->set_position({float(i % 7) - 3.0f, float(i / 7) * -4.0f, 0});
    go->AddComponent<BoxCollider2D>()->set_size({0.9f, 3.8f});
  }
  float x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Physics2D::OverlapPoint({x, -1000}));  // a miss walks them all
    x += 0.001f;
  }
  state.counters["per_collider"] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OverlapPoint)->Arg(16)->Arg(1000);

void BM_ParticleStep(benchmark::State& state) {
  Debug::SetEcho(false);
  PlayerPrefs::OpenInMemory();
  Engine engine;
  auto* ps = GameObject::Create("effect")->AddComponent<ParticleSystem>();
  ps->startLifetime = 1000;
  ps->rateOverTime = 0;
  ps->gravityModifier = 0.5f;
  ps->sizeOverLifetimeEnabled = true;
  ps->sizeOverLifetime = AnimationCurve::EaseInOut(0, 1, 1, 0);
  ps->colorOverLifetimeEnabled = true;
  ps->maxParticles = int(state.range(0));
  ps->Emit(int(state.range(0)));
  for (auto _ : state) ps->Simulate(1.0f / 60);
  state.counters["per_particle"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleStep)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
