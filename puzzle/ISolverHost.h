#pragma once

// What Level::Solve needs from the game around it: the key of the level in play (from the game
// settings) and the hint component that polls the running solver. The hint component implements it.
#include <memory>

#include "puzzle/LevelKey.h"

class Solver;

class ISolverHost {
 public:
  virtual ~ISolverHost() = default;
  virtual LevelKey GetLevelKey() const = 0;
  // Called on the main thread with the solver that just started; the host polls its isDone().
  virtual void SetCurrentSolver(std::shared_ptr<Solver> solver) = 0;
};
