#pragma once

// A parsed level line and the solver inputs of the level in play.
//   std::vector<std::string> lines = Level::SplitLevelLines(resourceText);
//   Level level(lines[n - 1]);                   // level number n of the path
//   level.stackBalls[0].stackLimit               // the level capacity (also LevelCapacity())
//   auto solver = level.Solve(boardTubes, host); // a hint search on a worker thread
// A line is "[[1,2,3,4],[4,3,2,1],[0,0,0,0]]": one bracket pair per tube, balls bottom first as
// BallColor numbers, all-zero tubes for empty tubes of that capacity. Everything but brackets and
// digits is skipped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/BallColor.h"
#include "puzzle/ISolverHost.h"
#include "puzzle/LevelKey.h"
#include "puzzle/TubeSnapshot.h"

class Solver;

// One tube of a level line.
struct stackBallsHeightMapp {
  std::vector<BallColor> ballsMap;  // bottom ball first, top ball last
  int32_t stackLimit = 0;           // capacity in balls
};

class Level {
 public:
  // Parses one level line. Never fails: odd characters are skipped, and a line that is cut short or
  // has balls outside any tube is read as far as it makes sense, with a line in the puzzle log.
  explicit Level(std::string_view levelFormat);

  // Splits a level resource into its level lines: breaks at CR LF, CR or LF, and keeps the lines
  // whose first or second character is "[", in order.
  static std::vector<std::string> SplitLevelLines(std::string_view text);

  // The stackLimit of the first tube, which the whole board uses; 0 for a level without tubes.
  int32_t LevelCapacity() const;

  // Packs the board's tubes into `puzzle` (and their capacities into `sizes` when the arrays are
  // made), aborts an unfinished previous search and starts a new Solver for the host's level key,
  // handing it to the host. Main thread.
  std::shared_ptr<Solver> Solve(const std::vector<TubeSnapshot>& stacks, ISolverHost& host);
  // The same for callers without a hint component (tools, tests).
  std::shared_ptr<Solver> Solve(const std::vector<TubeSnapshot>& stacks, const LevelKey& key);

  std::vector<stackBallsHeightMapp> stackBalls;
  std::vector<int32_t> sizes;   // the solver's copy of the tube capacities
  std::vector<int32_t> puzzle;  // the solver's packed copy of the tubes
  std::shared_ptr<Solver> solver;
};
