// The cost of a frame that commits 1,000 preference writes (the budget is 20 ms), and of opening a
// profile that holds that many. The database lives in a fresh temporary folder on the real disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"

namespace {

using engine::PlayerPrefs;
namespace fs = std::filesystem;

constexpr int kWrites = 1000;

struct TempProfile {
  TempProfile() {
    char pattern[] = "/tmp/prefs-bench-XXXXXX";
    dir = mkdtemp(pattern) ? fs::path(pattern) : fs::temp_directory_path();
    file = dir / "preferences.db";
    engine::Debug::SetEcho(false);
  }
  ~TempProfile() {
    PlayerPrefs::OpenInMemory();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir, file;
};

std::vector<std::string> MakeKeys(const char* prefix) {
  std::vector<std::string> keys;
  for (int i = 0; i < kWrites; ++i) keys.push_back(prefix + std::to_string(i));
  return keys;
}

// Every key gets a new value each frame, so every write reaches the database.
void BM_FrameCommitting1000IntWrites(benchmark::State& state) {
  TempProfile profile;
  if (!PlayerPrefs::Open(profile.file)) state.SkipWithError("cannot open the preference database");
  const auto keys = MakeKeys("int");
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (const auto& key : keys) PlayerPrefs::SetInt(key, frame);
    PlayerPrefs::Save();
  }
  if (PlayerPrefs::PendingWrites() != 0) state.SkipWithError("writes left pending");
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_FrameCommitting1000IntWrites)->Unit(benchmark::kMillisecond);

// The protected store writes a 32-digit key and a text of similar size per value: the realistic load.
void BM_FrameCommitting1000TextWrites(benchmark::State& state) {
  TempProfile profile;
  if (!PlayerPrefs::Open(profile.file)) state.SkipWithError("cannot open the preference database");
  std::vector<std::string> keys;
  for (int i = 0; i < kWrites; ++i)
    keys.push_back(std::string(24, 'a' + char(i % 26)) + std::to_string(100000 + i));
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    const std::string value = "c2FtcGxlIHZhbHVl" + std::to_string(frame);
    for (const auto& key : keys) PlayerPrefs::SetString(key, value);
    PlayerPrefs::Save();
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_FrameCommitting1000TextWrites)->Unit(benchmark::kMillisecond);

// A frame without writes must cost nothing at the end of the frame.
void BM_FrameWithoutWrites(benchmark::State& state) {
  TempProfile profile;
  PlayerPrefs::Open(profile.file);
  for (auto _ : state) PlayerPrefs::Save();
}
BENCHMARK(BM_FrameWithoutWrites);

// Start-up: opening, checking and reading a profile of 1,000 values.
void BM_Open1000Values(benchmark::State& state) {
  TempProfile profile;
  PlayerPrefs::Open(profile.file);
  for (const auto& key : MakeKeys("value")) PlayerPrefs::SetString(key, "some stored text");
  PlayerPrefs::Close();
  for (auto _ : state) {
    PlayerPrefs::Open(profile.file);
    benchmark::DoNotOptimize(PlayerPrefs::Keys().size());
    PlayerPrefs::Close();
  }
}
BENCHMARK(BM_Open1000Values)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
