#pragma once
// The level lines of every level file of the catalogue (assets/levels/*.txt), files in name order,
// for benchmarks that play real levels.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/Level.h"

inline std::vector<std::string> CatalogueLevelLines(size_t* files = nullptr) {
  const std::filesystem::path dir = std::filesystem::path(BALLSORT_SOURCE_DIR) / "assets" / "levels";
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".txt") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  if (files) *files = paths.size();
  std::vector<std::string> lines;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (auto& line : Level::SplitLevelLines(text.str())) lines.push_back(std::move(line));
  }
  return lines;
}
