// The exact solver over the whole level catalogue: median and worst time per level, for the proof of
// the shortest solution and for the bounded search that validate runs, and the time of a whole
// validate on 1 and 2 threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "puzzle/CatalogueValidator.h"
#include "puzzle/ExactSolver.h"
#include "puzzle/Level.h"
#include "puzzle/MovesLimitTables.h"

namespace {

struct CatalogueLevel {
  std::string name;
  std::vector<ExactSolver::Tube> board;
  int limit;
};

std::vector<CatalogueValidator::PathInput> Paths() {
  return {{"Levels", "Challenge", movesLimitChallange},
          {"classic", "Classic", movesLimitClassic},
          {"casual", "Casual", movesLimitCasual},
          {"epic", "Epic", movesLimitEpic},
          {"basic", "Basic", movesLimitBasic}};
}

const std::vector<CatalogueLevel>& Catalogue() {
  static const std::vector<CatalogueLevel> levels = [] {
    std::vector<CatalogueLevel> all;
    for (const auto& path : Paths()) {
      std::ifstream in(std::string(BALLSORT_SOURCE_DIR) + "/assets/levels/" + path.resource + ".txt",
                       std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const auto lines = Level::SplitLevelLines(text.str());
      for (std::size_t i = 0; i < lines.size() && i < path.movesLimit.size(); ++i)
        all.push_back({path.title + " " + std::to_string(i + 1), CatalogueValidator::ToTubes(Level(lines[i])),
                       path.movesLimit[i]});
    }
    return all;
  }();
  return levels;
}

// Times every level once per iteration and reports the median and the worst level.
void SolveEachLevel(benchmark::State& state, bool bounded) {
  const auto& levels = Catalogue();
  std::vector<double> ms(levels.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
      ExactSolver::Limits limits;
      if (bounded) limits.targetPours = levels[i].limit;
      const auto start = std::chrono::steady_clock::now();
      auto result = ExactSolver(limits).Solve(levels[i].board);
      benchmark::DoNotOptimize(result);
      ms[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const auto worst = std::max_element(ms.begin(), ms.end()) - ms.begin();
  state.counters["levels"] = static_cast<double>(levels.size());
  state.counters["median_ms"] = sorted[sorted.size() / 2];
  state.counters["worst_ms"] = sorted.back();
  state.SetLabel("worst: " + levels[static_cast<std::size_t>(worst)].name);
}

void BM_ShortestPerLevel(benchmark::State& state) {
  SolveEachLevel(state, false);
}
void BM_WithinLimitPerLevel(benchmark::State& state) {
  SolveEachLevel(state, true);
}

void BM_ValidateCatalogue(benchmark::State& state) {
  CatalogueValidator validator;
  validator.threads = static_cast<int>(state.range(0));
  bool ok = true;
  for (auto _ : state) {
    for (const auto& report :
         validator.Validate(std::string(BALLSORT_SOURCE_DIR) + "/assets/levels", Paths()))
      ok = ok && report.ok();
  }
  state.SetLabel(ok ? "catalogue passes" : "catalogue FAILS");
}

}  // namespace

BENCHMARK(BM_ShortestPerLevel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WithinLimitPerLevel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ValidateCatalogue)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
