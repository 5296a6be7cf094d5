#pragma once
#include <string>

// One tube set of the catalogue: the templates (names registered with engine::Templates) of its tube
// on light and on dark backgrounds, and of its add-a-tube placeholder.
struct TubesSets {
  std::string lightSetPrefab;
  std::string darkSetPrefab;
  std::string maskedSetPrefab;
};
