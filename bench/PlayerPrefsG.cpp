// What one protected read or write costs: three salted MD5 digests plus the engine's preference call.
// The settings cache the values they read often; this shows why.
#include <benchmark/benchmark.h>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "progress/CryptoHelper.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"

namespace {

void Fresh() {
  engine::Debug::SetEcho(false);
  engine::PlayerPrefs::OpenInMemory();
  PlayerPrefsG::ForgetKeyMaterial();
  GameSettings::ResetRunState();
}

void BM_Md5SumHash(benchmark::State& state) {
  const std::string text = "qT7#kLv h&2Nq$ LevelState2Zr!4mW9@xPe";
  for (auto _ : state) benchmark::DoNotOptimize(CryptoHelper::GetMd5SumHash(text));
}
BENCHMARK(BM_Md5SumHash);

void BM_SetInt(benchmark::State& state) {
  Fresh();
  int value = 0;
  for (auto _ : state) PlayerPrefsG::SetInt("GemsKey", value++);
}
BENCHMARK(BM_SetInt);

void BM_GetInt(benchmark::State& state) {
  Fresh();
  PlayerPrefsG::SetInt("GemsKey", 1234);
  for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefsG::GetInt("GemsKey", 0));
}
BENCHMARK(BM_GetInt);

// A stars text of a whole path (1001 levels) is the longest text the game stores.
void BM_StarsTextRoundTrip(benchmark::State& state) {
  Fresh();
  const std::string stars(size_t(state.range(0)), '7');
  for (auto _ : state) {
    PlayerPrefsG::SetString("Stars_0", stars);
    benchmark::DoNotOptimize(PlayerPrefsG::GetString("Stars_0", ""));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StarsTextRoundTrip)->Arg(10)->Arg(1001);

// Recording the stars of a win: merge, pad and store the path's text.
void BM_SetLevelStars(benchmark::State& state) {
  Fresh();
  GameSettings::MaxLevel(1000);
  int level = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GameSettings::SetLevelStars(level, {true, level % 2 == 0, false}));
    level = level % 1000 + 1;
  }
}
BENCHMARK(BM_SetLevelStars);

}  // namespace

BENCHMARK_MAIN();
