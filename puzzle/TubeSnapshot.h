#pragma once

// One tube of the board as the hint search sees it, filled by the board when the player asks for a
// hint: its balls from the bottom up and its capacity.
#include <vector>

#include "puzzle/BallColor.h"

struct TubeSnapshot {
  std::vector<BallColor> balls;  // bottom ball first
  int limit = 0;                 // capacity in balls
};
