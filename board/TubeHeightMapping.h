#pragma once
#include <cstdint>

// One row of a tube template's height table: the picture height a tube of this capacity needs.
struct TubeHeightMapping {
  int32_t StackLimit = 0;
  float TubeHeight = 0;
};
