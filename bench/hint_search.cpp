// The hint search on real positions: every catalogue level's start (assets/levels/*.txt) and 10,000
// positions reached from those starts by seeded random play. Each position is searched by the game's
// Solver and, side by side, by the plain search of LiteralHintSearch.h (a list of hash texts for the
// black list, text hashes, plain candidate lists). Both must give the same hint after visiting the
// same number of positions; every mismatch is printed and makes the program fail.
//
// Run optimised:  bench_hint_search [--positions N] [--seed S] [--no-baseline] [google-benchmark flags]
// When there are no level files yet, boards are generated from the seed instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/CatalogueLevels.h"
#include "bench/LiteralHintSearch.h"
#include "puzzle/HexHelper.h"
#include "puzzle/Level.h"
#include "puzzle/Move.h"
#include "puzzle/PuzzleLog.h"
#include "puzzle/Solver.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Positions.

struct Position {
  std::vector<int32_t> tubes;
  std::vector<int32_t> sizes;
};

bool Packable(const Position& p) {
  if (p.tubes.empty()) return false;
  for (size_t i = 0; i < p.tubes.size(); ++i) {
    if (p.sizes[i] < 1 || p.sizes[i] > 7 || p.tubes[i] < 0) return false;
    if (HexHelper::GetLength(p.tubes[i]) > p.sizes[i]) return false;
  }
  return true;
}

std::optional<Position> FromLevel(const Level& level) {
  Position p;
  for (const auto& tube : level.stackBalls) {
    int32_t packed = 0;
    for (BallColor b : tube.ballsMap) {
      if (b == BallColor::None || tube.ballsMap.size() > 7) return std::nullopt;
      packed = HexHelper::PushDigit(packed, static_cast<int32_t>(b));
    }
    p.tubes.push_back(packed);
    p.sizes.push_back(tube.stackLimit);
  }
  if (!Packable(p)) return std::nullopt;
  return p;
}

std::vector<Position> CatalogueStarts(size_t& files) {
  std::vector<Position> starts;
  for (const auto& line : CatalogueLevelLines(&files)) {
    if (auto p = FromLevel(Level(line))) starts.push_back(std::move(*p));
  }
  return starts;
}

// Boards like the catalogue's when there is none: 3 to 11 colours of capacity 4 or 5, two empty tubes.
std::vector<Position> GeneratedStarts(std::mt19937_64& random, size_t count) {
  std::vector<Position> starts;
  for (size_t n = 0; n < count; ++n) {
    const int colours = 3 + static_cast<int>(random() % 9);
    const int capacity = random() % 4 == 0 ? 5 : 4;
    std::vector<int32_t> balls;
    for (int c = 1; c <= colours; ++c) balls.insert(balls.end(), static_cast<size_t>(capacity), c);
    std::shuffle(balls.begin(), balls.end(), random);
    Position p;
    p.tubes.assign(static_cast<size_t>(colours + 2), 0);
    p.sizes.assign(p.tubes.size(), capacity);
    for (size_t i = 0; i < balls.size(); ++i) {
      auto& t = p.tubes[i / static_cast<size_t>(capacity)];
      t = HexHelper::PushDigit(t, balls[i]);
    }
    starts.push_back(std::move(p));
  }
  return starts;
}

// One pour as the board plays it: the top run goes as far as it fits onto an empty tube or its colour.
bool Pour(Position& p, size_t from, size_t to) {
  int32_t& source = p.tubes[from];
  int32_t& destination = p.tubes[to];
  if (from == to || source == 0 || HexHelper::GetLength(destination) >= p.sizes[to]) return false;
  const int32_t colour = HexHelper::GetLastDigit(source);
  if (destination != 0 && HexHelper::GetLastDigit(destination) != colour) return false;
  while (source != 0 && HexHelper::GetLastDigit(source) == colour &&
         HexHelper::GetLength(destination) < p.sizes[to]) {
    source = HexHelper::PopDigit(source);
    destination = HexHelper::PushDigit(destination, colour);
  }
  return true;
}

// Seeded random play: from a random start, one random legal pour after another, each position
// reached being one hint request. A walk ends after 1 to 40 pours, at a won position, or where no
// pour is left; the positions of one walk belong to one level and share its key, as in the game.
std::vector<std::vector<Position>> RandomPlay(const std::vector<Position>& starts, std::mt19937_64& random,
                                              size_t count) {
  std::vector<std::vector<Position>> walks;
  size_t total = 0;
  while (total < count) {
    Position p = starts[random() % starts.size()];
    const int moves = 1 + static_cast<int>(random() % 40);
    std::vector<Position> walk;
    for (int m = 0; m < moves && total + walk.size() < count; ++m) {
      std::vector<std::pair<size_t, size_t>> legal;
      for (size_t f = 0; f < p.tubes.size(); ++f) {
        for (size_t t = 0; t < p.tubes.size(); ++t) {
          Position probe = p;
          if (Pour(probe, f, t)) legal.emplace_back(f, t);
        }
      }
      if (legal.empty()) break;
      const auto [f, t] = legal[random() % legal.size()];
      Pour(p, f, t);
      walk.push_back(p);
    }
    total += walk.size();
    if (!walk.empty()) walks.push_back(std::move(walk));
  }
  return walks;
}

std::string Text(const Position& p) {
  std::string s;
  char buffer[32];
  for (size_t i = 0; i < p.tubes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%s%x/%d", i ? " " : "", static_cast<unsigned>(p.tubes[i]),
                  p.sizes[i]);
    s += buffer;
  }
  return s;
}

std::string Text(const std::optional<Move>& m) {
  return m ? m->ToString() : "no move";
}

// ---------------------------------------------------------------------------------------------
// Measurement.

struct Figures {
  std::vector<double> micros;
  uint64_t visited = 0;
  size_t answered = 0;
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t index =
      std::min(v.size() - 1, static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())) - 1));
  return v[index];
}

void Report(const char* name, const Figures& f) {
  std::printf(
      "  %-9s median %9.1f us   p99 %10.1f us   worst %11.1f us   visited %12llu   answered %5.1f%%\n", name,
      Percentile(f.micros, 0.5), Percentile(f.micros, 0.99),
      f.micros.empty() ? 0.0 : *std::max_element(f.micros.begin(), f.micros.end()),
      static_cast<unsigned long long>(f.visited),
      f.micros.empty() ? 0.0
                       : 100.0 * static_cast<double>(f.answered) / static_cast<double>(f.micros.size()));
}

int g_key = 100000;

// Searches every position with the game's solver and with the baseline, one level key per group.
// Returns the number of positions where the two disagree.
size_t Compare(const char* title, const std::vector<std::vector<Position>>& groups, bool baseline) {
  Figures fast, literal;
  std::vector<double> ratios;
  size_t mismatches = 0, positions = 0, lookups = 0;
  for (const auto& group : groups) {
    const int key = ++g_key;
    for (const Position& p : group) {
      ++positions;
      const auto t0 = std::chrono::steady_clock::now();
      Solver solver(p.tubes, p.sizes, key, Solver::Mode::Inline);
      const auto t1 = std::chrono::steady_clock::now();
      const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
      fast.micros.push_back(us);
      fast.visited += solver.statesVisited();
      if (solver.hasSolution()) ++fast.answered;
      if (solver.hasSolution() && solver.statesVisited() == 0) ++lookups;
      if (!baseline) continue;
      const auto t2 = std::chrono::steady_clock::now();
      LiteralHintSearch reference(p.tubes, p.sizes, key);
      const auto t3 = std::chrono::steady_clock::now();
      const double lus = std::chrono::duration<double, std::micro>(t3 - t2).count();
      literal.micros.push_back(lus);
      literal.visited += reference.visited;
      if (reference.firstMove) ++literal.answered;
      ratios.push_back(lus / std::max(us, 1e-3));
      if (reference.firstMove != solver.firstMove() || reference.visited != solver.statesVisited()) {
        if (++mismatches <= 10) {
          std::printf("  MISMATCH %s: solver %s (%llu visited), baseline %s (%llu visited)\n",
                      Text(p).c_str(), Text(solver.firstMove()).c_str(),
                      static_cast<unsigned long long>(solver.statesVisited()),
                      Text(reference.firstMove).c_str(), static_cast<unsigned long long>(reference.visited));
        }
      }
    }
  }
  std::printf("%s: %zu positions, %zu answered from a remembered path\n", title, positions, lookups);
  Report("solver", fast);
  if (baseline) {
    Report("baseline", literal);
    std::printf("  speed-up at the median %.1fx (median of per-position ratios %.1fx), mismatches %zu\n",
                Percentile(literal.micros, 0.5) / std::max(Percentile(fast.micros, 0.5), 1e-3),
                Percentile(ratios, 0.5), mismatches);
  }
  return mismatches;
}

std::vector<std::vector<Position>> Alone(const std::vector<Position>& positions) {
  std::vector<std::vector<Position>> groups;
  for (const auto& p : positions) groups.push_back({p});
  return groups;
}

std::vector<Position> g_sample;

void BM_HintSearch(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    const Position& p = g_sample[i++ % g_sample.size()];
    Solver solver(p.tubes, p.sizes, ++g_key, Solver::Mode::Inline);
    benchmark::DoNotOptimize(solver.firstMove());
  }
}
BENCHMARK(BM_HintSearch)->Unit(benchmark::kMicrosecond);

void BM_HintSearchLiteral(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    const Position& p = g_sample[i++ % g_sample.size()];
    LiteralHintSearch solver(p.tubes, p.sizes, ++g_key);
    benchmark::DoNotOptimize(solver.firstMove);
  }
}
BENCHMARK(BM_HintSearchLiteral)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  size_t count = 10000;
  uint64_t seed = 20240601;
  bool baseline = true;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--positions") == 0 && i + 1 < argc) {
      count = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--no-baseline") == 0) {
      baseline = false;
    } else {
      rest.push_back(argv[i]);
    }
  }
  PuzzleLog::SetSink([](const std::string&) {});  // "hard limit" lines would drown the report
  std::mt19937_64 random(seed);
  size_t files = 0;
  std::vector<Position> starts = CatalogueStarts(files);
  const bool generated = starts.empty();
  if (generated) starts = GeneratedStarts(random, 300);
  std::printf("hint search, seed %llu, %s\n", static_cast<unsigned long long>(seed),
              generated ? "no level files: generated boards" : "catalogue levels");
  if (!generated) std::printf("  %zu level files\n", files);
  // Each start alone, with a fresh key: a first hint on a level.
  size_t mismatches = Compare(generated ? "generated starts" : "catalogue starts", Alone(starts), baseline);
  const auto walks = RandomPlay(starts, random, count);
  // The walks as the game asks them: the positions of one walk share their level's lists.
  mismatches += Compare("random play, one key per walk", walks, baseline);
  // The same positions each with a fresh key, so that no request benefits from an earlier one.
  std::vector<Position> played;
  for (const auto& walk : walks) played.insert(played.end(), walk.begin(), walk.end());
  mismatches += Compare("random play, each position alone", Alone(played), baseline);
  if (mismatches > 0) {
    std::printf("FAILED: the solver and the baseline disagree on %zu positions\n", mismatches);
    return 1;
  }

  // Google Benchmark timings on the first 500 positions of the catalogue starts, each alone.
  g_sample.assign(starts.begin(),
                  starts.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(starts.size(), 500)));
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
