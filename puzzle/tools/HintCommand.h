#pragma once

// `ballsort-levels hint`: for one level line (given, or picked from a level file by number) prints what
// the in-game hint search answers, first move and positions visited, and the exact solver's solution.
#include <filesystem>
#include <string>

namespace CLI {
class App;
}

class HintCommand {
 public:
  CLI::App* Register(CLI::App& app);
  int Run() const;

 private:
  std::string line_;
  std::filesystem::path file_;
  int level_ = 0;
};
