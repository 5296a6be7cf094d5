/*
 * Scores a board by solving it exactly and then letting a seeded random player loose on copies of
 * it. Without a solution it returns early, with pours at -1 and a score of 0. The solution's
 * length sets how long each random play may last, and a second solver with its own state limit
 * judges where those plays end.
 */
#include "puzzle/tools/DifficultyScore.h"

#include <cmath>

#include "puzzle/tools/SeededRandom.h"

DifficultyScore::Measure DifficultyScore::Of(const std::vector<ExactSolver::Tube>& board,
                                             std::uint64_t seed) {
  Measure m;
  const int capacity = board.empty() ? 0 : board.front().capacity;
  // The plain search: E counts its expansions, and the level files were made with them.
  ExactSolver::Limits plain;
  plain.plainSearch = true;
  const auto best = ExactSolver(plain).Solve(board, capacity);
  if (!best.Solved()) return m;
  m.shortest = best.outcome == ExactSolver::Outcome::Shortest;
  m.pours = static_cast<int>(best.pours.size());
  m.lowerBound = ExactSolver::LowerBound(board, capacity);
  m.expanded = best.statesExpanded;

  // A careless player: random pours, never straight back, for half the solution's length.
  SeededRandom random(seed);
  ExactSolver::Limits small;
  small.maxStates = 20000;
  small.plainSearch = true;
  const ExactSolver checker(small);
  int trapped = 0;
  const int steps = std::max(1, m.pours / 2);
  for (int play = 0; play < kPlayouts; ++play) {
    auto tubes = board;
    int lastFrom = -1, lastTo = -1;
    for (int step = 0; step < steps && !ExactSolver::IsWon(tubes, capacity); ++step) {
      std::vector<std::pair<int, int>> moves;
      for (int s = 0; s < static_cast<int>(tubes.size()); ++s)
        for (int t = 0; t < static_cast<int>(tubes.size()); ++t) {
          if (s == lastTo && t == lastFrom) continue;
          auto probe = tubes;
          if (ExactSolver::ApplyPour(probe, s, t) > 0) moves.push_back({s, t});
        }
      if (moves.empty()) break;
      const auto [s, t] = moves[random.Index(moves.size())];
      ExactSolver::ApplyPour(tubes, s, t);
      lastFrom = s;
      lastTo = t;
    }
    // Counts only boards reported as having no solution; a check that ends with another outcome
    // does not raise the trap rate.
    if (checker.Solve(tubes, capacity).outcome == ExactSolver::Outcome::NoSolution) ++trapped;
  }
  m.trapRate = static_cast<double>(trapped) / kPlayouts;
  // 10 pours, a bound of 8, 1023 expanded states and 3 trapped plays of 12 give 10 + 4 + 15 + 2.5
  // = 31.5.
  const double raw = m.pours + 2.0 * (m.pours - m.lowerBound) +
                     1.5 * std::log2(1.0 + static_cast<double>(m.expanded)) + 10.0 * m.trapRate;
  m.score = std::round(raw * 10.0) / 10.0;
  return m;
}
