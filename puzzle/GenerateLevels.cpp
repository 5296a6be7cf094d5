/*
 * Splits a master list into lines, pools every band through Hardness, then appends each band's
 * sequence in turn. All band checks finish before the first write, so a rejected band leaves the
 * output untouched.
 */
#include "puzzle/GenerateLevels.h"

#include "puzzle/PuzzleLog.h"

std::vector<std::string> GenerateLevels::SplitOnLineFeed(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool GenerateLevels::Start(std::string_view allLevels) {
  const std::vector<std::string> levels = SplitOnLineFeed(allLevels);
  Hardness::ClearLevels();
  Hardness::SeedRandom(seed);
  bool ok = true;
  // The call stands before `&& ok` so that later bands are still tried, and their errors logged,
  // after one fails.
  for (const auto& band : hardnesses) ok = Hardness::FillLevelsMapping(levels, band) && ok;
  // Needs the finished pools: a band may take breaks from one listed after it.
  for (const auto& band : hardnesses) {
    for (int key : band.BreakLevels) {
      if (Hardness::Levels.count(key) == 0) {
        PuzzleLog::Write("band " + std::to_string(band.HardnessLevel) + " takes breaks from band " +
                         std::to_string(key) + ", which does not exist");
        ok = false;
      }
    }
  }
  if (!ok) {
    Hardness::ClearLevels();
    return false;
  }
  for (const auto& band : hardnesses) {
    if (!Hardness::WriteLevelsInFile(band)) return false;
  }
  return true;
}
