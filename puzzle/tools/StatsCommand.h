#pragma once

// `ballsort-levels stats`: the difficulty curve of each path (difficulty score against level number)
// as an SVG chart per path, "<resource>.svg" in the output folder, and a short summary on stdout.
#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

class StatsCommand {
 public:
  CLI::App* Register(CLI::App& app);
  int Run() const;

  // The chart of one path's scores, level 1 first.
  static std::string Chart(const std::string& title, const std::vector<double>& scores);

 private:
  std::filesystem::path levels_ = "assets/levels";
  std::filesystem::path out_ = "docs/levels";
  int threads_ = 0;
};
