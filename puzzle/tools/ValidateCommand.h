#pragma once

// `ballsort-levels validate`: checks the five level files against the compiled-in move-limit tables
// (see CatalogueValidator) and prints a report per path; exits with 1 on any problem.
#include <cstddef>
#include <filesystem>
#include <vector>

#include "puzzle/CatalogueValidator.h"

namespace CLI {
class App;
}

class ValidateCommand {
 public:
  CLI::App* Register(CLI::App& app);
  int Run() const;

  // The game's five paths with their resources and tables.
  static std::vector<CatalogueValidator::PathInput> GamePaths();

 private:
  std::filesystem::path levels_ = "assets/levels";
  int threads_ = 0;
  std::size_t budget_ = 1'500'000;
};
