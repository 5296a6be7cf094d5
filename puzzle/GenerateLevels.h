#pragma once

// The level sorter: cuts a master list of levels (one a line, easiest band first) into difficulty
// bands and appends, band after band, a sequence of each band's levels with easier break levels
// between them to a level file.
//   GenerateLevels sorter;
//   sorter.hardnesses = bands;   sorter.seed = 7;
//   sorter.Start(masterListText);   // appends to Hardness::outputPath
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/Hardness.h"

class GenerateLevels {
 public:
  // The bands in processing order.
  std::vector<Hardness> hardnesses;
  std::uint64_t seed = 0;

  // Splits the master list on line feeds, pools every band and writes the bands in order. When a band
  // cannot be pooled (a key given twice, a range outside the list, breaks from a band that does not
  // exist) nothing is written and the result is false; the reasons are in the puzzle log.
  bool Start(std::string_view allLevels);

  // The master list split on line feed alone, as the sorter reads it.
  static std::vector<std::string> SplitOnLineFeed(std::string_view text);
};
