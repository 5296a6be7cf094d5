// What input made to hurt the game costs it:
//   - setting up a level whose line holds five million balls more than its tubes take (a 10 MB line),
//     with the log lines it writes;
//   - the script record of a million frames, as one command repeated and as commands that never repeat
//     (bytes of the record in the dump);
//   - log lines written through the size cap, which moves the file aside again and again.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchSetup.h"
#include "board/GameplayManager.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Script.h"
#include "engine/Time.h"
#include "platform/INotificationService.h"
#include "platform/RecordingNotificationService.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"
#include "scenes/StackScene.h"

namespace {

std::string FloodLine() {
  std::string line = "[[1,2,3,4";
  line.reserve(10'100'000);
  for (int i = 0; i < 5'000'000; ++i) line += ",1";
  return line + "],[2,3,4,1],[3,4,1,2],[4,1,2,3],[0,0,0,0],[0,0,0,0]]";
}

void BM_SetUpALevelLineOfFiveMillionBallsTooMany(benchmark::State& state) {
  BenchFreshInstall();
  engine::Resources::AddText("Levels", FloodLine() + "\n");
  auto engine = std::make_unique<engine::Engine>();
  engine::Input::Install();
  engine::SceneManager::ClearBuildList();
  engine::SceneManager::ResetLoaded();
  StackScene::Register();
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(20);
  GameSettings::CurrentLevel(1);
  engine::SceneManager::LoadSceneAsync(StackScene::kName);
  engine->RunSeconds(0.5);
  GameplayManager* gm = GameplayManager::Instance.get();
  size_t lines = 0;
  for (auto _ : state) {
    engine::Debug::ClearCaptured();
    gm->LoadCurrentLevel(false);
    lines = engine::Debug::Captured().size();
    state.PauseTiming();
    engine->Frame(1.0 / 60);
    state.ResumeTiming();
  }
  state.counters["log_lines_per_set_up"] = double(lines);
  engine.reset();
  engine::Resources::ClearTexts();
  INotificationService::SetCurrent(nullptr);
  engine::Clock::UseSystem();
}
BENCHMARK(BM_SetUpALevelLineOfFiveMillionBallsTooMany)->Unit(benchmark::kMillisecond)->Iterations(3);

// A million frames: one command 200,000 times, or two commands in turn 500,000 times each.
void BM_ScriptRecordOfAMillionFrames(benchmark::State& state) {
  engine::Debug::SetEcho(false);
  engine::ScriptCommands::RegisterBuiltins();
  std::string text;
  if (state.range(0) == 0) {
    for (int i = 0; i < 200'000; ++i) text += "frames 5\n";
  } else {
    for (int i = 0; i < 500'000; ++i) text += "frames 1\nframe-time 0.02\n";
  }
  std::string error;
  const auto script = engine::Script::Parse(text, "bench.script", &error);
  engine::Engine engine;
  size_t bytes = 0;
  for (auto _ : state) {
    engine::ScriptRunner::ClearRecord();
    engine::ScriptContext context;
    context.advanceFrames = [](int n) { engine::Time::frameCount += n; };
    engine::ScriptRunner runner(context);
    runner.Run(*script);
    bytes = engine::ScriptRunner::RecordJson().dump().size();
  }
  state.counters["record_bytes"] = double(bytes);
  state.counters["lines"] = double(script->lines().size());
}
BENCHMARK(BM_ScriptRecordOfAMillionFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LogLinesThroughTheCap(benchmark::State& state) {
  engine::Debug::SetEcho(false);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ballsort-bench-log";
  std::filesystem::create_directories(dir);
  engine::Debug::SetLogFile(dir / "ballsort.log");
  const std::string line(100, 'x');
  for (auto _ : state) engine::Debug::Log(line);
  state.SetItemsProcessed(state.iterations());
  engine::Debug::CloseLogFile();
  state.counters["log_bytes"] = double(std::filesystem::file_size(dir / "ballsort.log"));
  state.counters["older_bytes"] = double(std::filesystem::file_size(dir / "ballsort.log.1"));
  engine::Debug::ClearCaptured();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LogLinesThroughTheCap)->Iterations(200'000);

}  // namespace

BENCHMARK_MAIN();
