// How often the hint button needs the exact solver, and how long it takes. Seeded random play of the
// catalogue levels (assets/levels/*.txt): from a random level's start, one random legal pour after
// another (1 to 40 per walk), each position reached being one press of the hint button. The positions
// of one walk share their level's key, as the presses of one level do in the game, so the quick
// search's black list grows along a walk as it does there.
//
// For each position the exact solver first tells, with a generous budget, whether it can be won (the
// truth the figures are measured against). Then the quick hint search (Solver) is asked; where it
// gives no move, the fallback the hint button uses (HintFallback::Decide, with the game's budget and
// the walk as the undo history) decides. Printed: how often the quick search answers on winnable
// positions, how often the fallback is needed and what it answers, and its time (median, p90, worst),
// for winnable and lost positions apart (a lost one includes the walk back through the history).
//
// Run optimised:  bench_hint_fallback [--positions N] [--seed S]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/CatalogueLevels.h"
#include "puzzle/ExactSolver.h"
#include "puzzle/HexHelper.h"
#include "puzzle/Level.h"
#include "puzzle/PuzzleLog.h"
#include "puzzle/Solver.h"
#include "ui/HintFallback.h"

namespace {

using Tubes = std::vector<ExactSolver::Tube>;
using Clock = std::chrono::steady_clock;

struct Start {
  Tubes tubes;
  int capacity = 0;
};

std::vector<Start> Starts() {
  std::vector<Start> starts;
  for (const auto& line : CatalogueLevelLines()) {
    Level level(line);
    Start s;
    s.capacity = level.LevelCapacity();
    for (const auto& t : level.stackBalls) {
      ExactSolver::Tube tube;
      tube.capacity = t.stackLimit;
      for (BallColor b : t.ballsMap) tube.balls.push_back(static_cast<int>(b));
      s.tubes.push_back(std::move(tube));
    }
    if (!s.tubes.empty()) starts.push_back(std::move(s));
  }
  return starts;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t index =
      std::min(v.size() - 1, static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())) - 1));
  return v[index];
}

void Times(const char* name, const std::vector<double>& ms) {
  std::printf("  %-34s %6zu runs   median %8.3f ms   p90 %8.3f ms   worst %9.3f ms\n", name, ms.size(),
              Percentile(ms, 0.5), Percentile(ms, 0.9),
              ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

double Share(size_t part, size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 3000;
  uint64_t seed = 20270105;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--positions") == 0 && i + 1 < argc) {
      count = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: bench_hint_fallback [--positions N] [--seed S]\n");
      return 2;
    }
  }
  PuzzleLog::SetSink([](const std::string&) {});  // "hard limit" lines would drown the report
  const std::vector<Start> starts = Starts();
  if (starts.empty()) {
    std::fprintf(stderr, "no catalogue levels under %s/assets/levels\n", BALLSORT_SOURCE_DIR);
    return 1;
  }
  std::mt19937_64 random(seed);
  const HintFallback::Budget budget;  // the hint button's

  size_t positions = 0, winnable = 0, lost = 0, undecided = 0;
  size_t quickOnWinnable = 0, quickWrong = 0;
  size_t fallbackRuns = 0, fallbackHints = 0, fallbackLost = 0, fallbackUnknown = 0, fallbackBadHint = 0;
  size_t lostWithWayBack = 0, lostNoWayBack = 0, nearest = 0;
  std::vector<double> quickMs, fallbackWinMs, fallbackLostMs, fallbackAllMs, undos;
  int key = 900000;

  while (positions < count) {
    const Start& start = starts[random() % starts.size()];
    Tubes board = start.tubes;
    std::vector<ExactSolver::Pour> history;
    const int moves = 1 + static_cast<int>(random() % 40);
    ++key;
    for (int m = 0; m < moves && positions < count; ++m) {
      std::vector<std::pair<int, int>> legal;
      for (int f = 0; f < static_cast<int>(board.size()); ++f)
        for (int t = 0; t < static_cast<int>(board.size()); ++t) {
          Tubes probe = board;
          if (f != t && ExactSolver::ApplyPour(probe, f, t) > 0) legal.emplace_back(f, t);
        }
      if (legal.empty()) break;
      const auto [f, t] = legal[random() % legal.size()];
      const int moved = ExactSolver::ApplyPour(board, f, t);
      history.push_back({f, t, moved});
      if (ExactSolver::IsWon(board, start.capacity)) break;
      ++positions;

      // The truth, with room to spare.
      ExactSolver::Limits truthLimits;
      truthLimits.targetPours = 10'000;
      truthLimits.maxStates = 2'000'000;
      truthLimits.timeLimit = std::chrono::milliseconds(10'000);
      const ExactSolver::Result truth = ExactSolver(truthLimits).Solve(board, start.capacity);
      const bool canWin = truth.Solved();
      const bool isLost = truth.outcome == ExactSolver::Outcome::NoSolution;
      winnable += canWin;
      lost += isLost;
      undecided += !canWin && !isLost;

      // The quick search, as the button starts it.
      std::vector<int32_t> packed, sizes;
      for (const auto& tube : board) {
        int32_t p = 0;
        for (int b : tube.balls) p = HexHelper::PushDigit(p, b);
        packed.push_back(p);
        sizes.push_back(tube.capacity);
      }
      const auto q0 = Clock::now();
      Solver quick(packed, sizes, key, Solver::Mode::Inline);
      quickMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - q0).count());
      if (quick.hasSolution()) {
        if (canWin) ++quickOnWinnable;
        if (isLost) ++quickWrong;
        continue;
      }

      // The fallback, as the button runs it off the frame thread.
      HintFallback::Job job;
      job.tubes = board;
      job.levelCapacity = start.capacity;
      job.history = history;
      job.budget = budget;
      const HintFallback::Answer answer = HintFallback::Decide(job, nullptr);
      ++fallbackRuns;
      fallbackAllMs.push_back(answer.milliseconds);
      switch (answer.verdict) {
        case HintFallback::Verdict::Winnable: {
          ++fallbackHints;
          fallbackWinMs.push_back(answer.milliseconds);
          Tubes after = board;
          if (ExactSolver::ApplyPour(after, answer.plan.front().from, answer.plan.front().to) == 0 || isLost)
            ++fallbackBadHint;
          break;
        }
        case HintFallback::Verdict::Unwinnable:
          ++fallbackLost;
          fallbackLostMs.push_back(answer.milliseconds);
          if (answer.undosToWinnable > 0) {
            ++lostWithWayBack;
            undos.push_back(answer.undosToWinnable);
            nearest += answer.nearest;
          } else {
            ++lostNoWayBack;
          }
          break;
        default:
          ++fallbackUnknown;
          break;
      }
    }
  }

  std::printf("hint fallback, seed %llu: %zu positions of random play over %zu catalogue levels\n",
              static_cast<unsigned long long>(seed), positions, starts.size());
  std::printf("  positions: %zu winnable, %zu lost, %zu undecided by the reference solve\n", winnable, lost,
              undecided);
  std::printf(
      "  quick search answers on winnable positions: %zu of %zu (%.2f%%); a move on a lost one: %zu\n",
      quickOnWinnable, winnable, Share(quickOnWinnable, winnable), quickWrong);
  std::printf("  fallback needed: %zu of %zu presses (%.2f%%), on winnable positions %zu (%.2f%% of them)\n",
              fallbackRuns, positions, Share(fallbackRuns, positions), winnable - quickOnWinnable,
              Share(winnable - quickOnWinnable, winnable));
  std::printf("  fallback answers: %zu hints, %zu lost (%zu with a way back, %zu without), %zu can't tell\n",
              fallbackHints, fallbackLost, lostWithWayBack, lostNoWayBack, fallbackUnknown);
  if (!undos.empty())
    std::printf("  way back: median %.0f undos, most %.0f; proved the nearest in %zu of %zu\n",
                Percentile(undos, 0.5), *std::max_element(undos.begin(), undos.end()), nearest, undos.size());
  Times("quick search, every press", quickMs);
  Times("fallback, every run", fallbackAllMs);
  Times("fallback, winnable (a hint)", fallbackWinMs);
  Times("fallback, lost (with the way back)", fallbackLostMs);
  std::printf("  budget: %lld ms a job, %lld ms a position, %zu positions held\n",
              static_cast<long long>(budget.total.count()),
              static_cast<long long>(budget.perPosition.count()), budget.maxStates);
  if (fallbackBadHint > 0) {
    std::printf("FAILED: %zu fallback hints were not a legal pour on a winnable position\n", fallbackBadHint);
    return 1;
  }
  return 0;
}
