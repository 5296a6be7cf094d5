#pragma once
// The script of one tutorial level, as the scene sets it: the level number it belongs to (path
// "Challenge") and the tubes to tap in board order, alternately the tube to lift from (even
// positions) and the tube to pour into (odd positions).
#include <vector>

struct TutorialLevelSteps {
  int levelIndex = 0;
  std::vector<int> steps;
};
