#pragma once

// `ballsort-levels tables`: the move-limit tables of the five paths, from their level files and
// profiles, written as a C++ header (puzzle/MovesLimitTables.h). Each entry is the level's shortest
// solution plus the profile's slack, within the path's range; the first entries are the profile's
// fixed ones, and each of those must still be at least its level's shortest solution.
#include <filesystem>

namespace CLI {
class App;
}

class TablesCommand {
 public:
  CLI::App* Register(CLI::App& app);
  int Run() const;

 private:
  std::filesystem::path levels_ = "assets/levels";
  std::filesystem::path profiles_ = "puzzle/tools/profiles";
  std::filesystem::path output_ = "puzzle/MovesLimitTables.h";
  int threads_ = 0;
};
