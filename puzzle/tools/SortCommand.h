#pragma once

// `ballsort-levels sort`: the level difficulty sorter. Reads the master list ("AllLevels") and the
// band definitions (JSON, as `generate` writes them) and appends the sorted levels to the output file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/Hardness.h"

namespace CLI {
class App;
}

class SortCommand {
 public:
  CLI::App* Register(CLI::App& app);
  int Run() const;

  // Reads band definitions: a JSON array of objects with the Hardness field names. On failure returns
  // nothing and says why in `error`.
  static std::optional<std::vector<Hardness>> LoadBands(const std::filesystem::path& file,
                                                        std::string& error);

 private:
  std::filesystem::path input_ = "AllLevels.txt";
  std::filesystem::path bands_;
  std::filesystem::path output_ = "Assets/Resources/LevelsTest.txt";
  std::uint64_t seed_ = 0;
};
