// The cost of finding the UI under the pointer (done for every pointer every frame, and for every
// touch the board looks at), of a whole frame of UI with the mouse hovering, and of the "ui" section
// of the state dump, for screens of 100 to 2,000 buttons with labels.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

using namespace engine;

// A grid of buttons over the reference canvas, each with a text label.
struct Screenful {
  explicit Screenful(int buttons) {
    Debug::SetEcho(false);
    Screen::Reset();
    Input::Install();
    GameObject* root = GameObject::CreateWith<RectTransform>("Canvas");
    root->AddComponent<Canvas>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    int columns = 10, rows = (buttons + columns - 1) / columns;
    float w = 1080.0f / columns, h = 1920.0f / float(rows);
    for (int i = 0; i < buttons; ++i) {
      GameObject* go = GameObject::CreateWith<RectTransform>("b" + std::to_string(i), root->transform());
      auto* rt = static_cast<RectTransform*>(go->transform());
      rt->SetLayout({0, 0}, {0, 0}, {0, 0}, {float(i % columns) * w, float(i / columns) * h}, {w - 4, h - 4});
      go->AddComponent<Image>();
      go->AddComponent<Button>();
      GameObject* label = GameObject::CreateWith<RectTransform>("label", go->transform());
      static_cast<RectTransform*>(label->transform())->StretchToParent();
      auto* text = label->AddComponent<Text>();
      text->set_text("<b>" + std::to_string(i) + "</b>");
    }
  }
  Engine engine;
};

void BM_RaycastTop(benchmark::State& state) {
  Screenful screen(int(state.range(0)));
  float x = 3, y = 5;
  for (auto _ : state) {
    x = x + 97 > 1080 ? x + 97 - 1080 : x + 97;
    y = y + 131 > 1920 ? y + 131 - 1920 : y + 131;
    benchmark::DoNotOptimize(EventSystem::RaycastTop({x, y}));
  }
  state.counters["per graphic"] =
      benchmark::Counter(double(state.iterations()) * double(state.range(0) * 2),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaycastTop)->Arg(100)->Arg(500)->Arg(2000);

void BM_FrameWithHover(benchmark::State& state) {
  Screenful screen(int(state.range(0)));
  float x = 3;
  for (auto _ : state) {
    x = x + 97 > 1080 ? x + 97 - 1080 : x + 97;
    Input::InjectMouseMove({x, 960});
    screen.engine.Frame(1.0 / 60.0);
  }
}
BENCHMARK(BM_FrameWithHover)->Arg(100)->Arg(500)->Arg(2000);

void BM_DumpSection(benchmark::State& state) {
  Screenful screen(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Canvas::DumpSection());
}
BENCHMARK(BM_DumpSection)->Arg(100)->Arg(500)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
