#pragma once
#include <string>
#include <vector>

#include "ui/themes/BallColorMapping.h"

// One ball set of the catalogue: a picture per colour and the template balls of this set are made
// from (a name registered with engine::Templates).
struct BallsSet {
  std::vector<BallColorMapping> ballColorMappings;
  std::string ballPrefab;
};
