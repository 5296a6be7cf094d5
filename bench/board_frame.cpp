// The board's running costs on its largest kind: fifteen tubes of capacity 5 (eleven full of mixed
// colours, four empty), in the real scene "Stack".
//   - one frame while pours are in flight (budget 100 us): every idle tube that can pour somewhere is
//     made to, so several pours fly at once all the time;
//   - setting that board up again once the pools are warm (budget 1 ms), which must make no new scene
//     object (the placeholder comes later, from its own timed call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSetup.h"
#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/StackObject.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "platform/INotificationService.h"
#include "platform/RecordingNotificationService.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"
#include "scenes/StackScene.h"

namespace {

// Eleven colours, five of each, shuffled into eleven tubes; four empty tubes.
std::string BigBoardLine() {
  std::vector<int> balls;
  for (int color = 1; color <= 11; ++color)
    for (int k = 0; k < 5; ++k) balls.push_back(color);
  std::mt19937 rng(7);
  std::shuffle(balls.begin(), balls.end(), rng);
  std::string line = "[";
  for (int t = 0; t < 11; ++t) {
    line += t ? ",[" : "[";
    for (int k = 0; k < 5; ++k) {
      if (k) line += ',';
      line += std::to_string(balls[t * 5 + k]);
    }
    line += "]";
  }
  line += ",[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0]]";
  return line;
}

// The scene on the big board (path "Epic", level 1), with the pools as they are after one set-up.
struct BigBoard {
  BigBoard() {
    BenchFreshInstall();
    engine::Resources::AddText("epic", BigBoardLine() + "\n");
    engine = std::make_unique<engine::Engine>();
    engine::Input::Install();
    engine::SceneManager::ClearBuildList();
    engine::SceneManager::ResetLoaded();
    StackScene::Register();
    GameSettings::SelectedPathIndex(0);
    GameSettings::MaxLevel(100);  // opens every path
    GameSettings::SelectedPathIndex(3);
    GameSettings::MaxLevel(1);
    GameSettings::hidden_level_active_android = false;
    engine::SceneManager::LoadSceneAsync(StackScene::kName);
    engine->RunSeconds(0.5);
  }
  ~BigBoard() {
    engine.reset();
    engine::Resources::ClearTexts();
    INotificationService::SetCurrent(nullptr);
    engine::Clock::UseSystem();
  }

  GameplayManager* gm() const { return GameplayManager::Instance.get(); }

  // Starts a pour from every idle tube that can pour into another idle tube; returns how many run.
  int KeepPoursFlying() {
    auto idle = [](const StackObject* t) { return !t->isBusy && !t->CanMoveBalls && t->lockers == 0; };
    auto& stacks = gm()->stacks;
    const int n = int(stacks.size());
    for (int a = 0; a < n; ++a) {
      StackObject* from = stacks[(a + turn_) % n].get();
      if (!idle(from) || from->balls.empty()) continue;
      const ::BallColor top = from->balls.back()->BallColor;
      for (int b = 1; b < n; ++b) {
        StackObject* to = stacks[(a + b + turn_) % n].get();
        if (to == from || !idle(to) || !to->CanAdd(top)) continue;
        gm()->SelectStack(from);
        gm()->SelectStack(to);
        break;
      }
    }
    ++turn_;
    int flying = 0;
    for (auto& t : stacks)
      if (t->CanMoveBalls) ++flying;
    return flying;
  }

  int LiveObjects() const {
    int count = 0;
    for (const auto& go : engine->objects())
      if (go && !go->destroyPending()) ++count;
    return count;
  }

  std::unique_ptr<engine::Engine> engine;
  int turn_ = 0;
};

void BM_FrameWithPoursInFlight(benchmark::State& state) {
  BigBoard board;
  if (board.gm()->stacks.size() != 15) state.SkipWithError("the big board was not set up");
  double flying = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (board.gm()->levelCompleted) board.gm()->LoadCurrentLevel(false);
    flying += board.KeepPoursFlying();
    state.ResumeTiming();
    board.engine->Frame(1.0 / 60.0);
  }
  state.counters["poursInFlight"] = flying / double(state.iterations());
  state.counters["tubes"] = double(board.gm()->stacks.size());
}
BENCHMARK(BM_FrameWithPoursInFlight)->Unit(benchmark::kMicrosecond);

void BM_LoadCurrentLevelWithWarmPools(benchmark::State& state) {
  BigBoard board;
  // One more set-up and its placeholder, so both pools hold everything this board needs.
  board.gm()->LoadCurrentLevel(false);
  board.engine->RunSeconds(0.2);
  double made = 0;
  for (auto _ : state) {
    // Objects destroyed in a frame stay listed until its end, so the list grows only by new ones.
    const size_t before = board.engine->objects().size();
    board.gm()->LoadCurrentLevel(false);
    state.PauseTiming();
    made += double(board.engine->objects().size() - before);
    board.engine->RunFrames(1);  // let the destroyed placeholder go before the next set-up
    state.ResumeTiming();
  }
  state.counters["objectsMadePerSetUp"] = made / double(state.iterations());
  state.counters["liveObjects"] = double(board.LiveObjects());
}
BENCHMARK(BM_LoadCurrentLevelWithWarmPools)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
