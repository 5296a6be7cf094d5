#pragma once

// `ballsort-levels generate`: from a path profile and a seed, a master list of random boards that the
// exact solver proves solvable, grouped into difficulty bands, with the band definitions for `sort`.
// Writes into the output folder:
//   AllLevels.txt  the master list, one level line per line, band after band
//   bands.json     the bands in processing order, for `sort --bands`
//   levels.tsv     per board: band, shortest solution, lower bound, positions expanded, trap rate, score
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "puzzle/ExactSolver.h"
#include "puzzle/tools/PathProfile.h"

namespace CLI {
class App;
}

class GenerateCommand {
 public:
  using Board = std::vector<ExactSolver::Tube>;

  CLI::App* Register(CLI::App& app);
  int Run() const;

  // A random board of the kind; empty when the deal does not make a usable board.
  static Board RandomBoard(const BoardKind& kind, std::uint64_t seed);
  // The level line of a board: "[[1,2,3,4],[4,3,2,1],[]]".
  static std::string LevelLine(const Board& board);

 private:
  std::filesystem::path profilePath_;
  std::filesystem::path outDir_;
  std::uint64_t seed_ = 1;
  int threads_ = 0;
};
