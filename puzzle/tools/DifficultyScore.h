#pragma once

// How hard a board is for a player, as one number (see README.md in this folder):
//   score = P + 2 (P - B) + 1.5 log2(1 + E) + 10 T
// with P the shortest solution in pours, B the solver's lower bound at the start (so P - B counts
// the pours that only make room), E the positions the exact solver's plain A* expanded to prove P
// (how much a careful player must look ahead), and T the share of short random plays that leave the board
// unsolvable (how easily it traps a careless player).
#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/ExactSolver.h"

class DifficultyScore {
 public:
  struct Measure {
    bool shortest = false;  // P is proved shortest
    int pours = -1;
    int lowerBound = 0;
    std::size_t expanded = 0;
    double trapRate = 0;
    double score = 0;
  };

  static constexpr int kPlayouts = 12;

  // Deterministic: the random plays are seeded from `seed`.
  static Measure Of(const std::vector<ExactSolver::Tube>& board, std::uint64_t seed);
};
