/*
 * Lists the offsets at which a label's outline copies are drawn, and reports their colour.
 */
#include "engine/ui/Outline.h"

#include <nlohmann/json.hpp>

namespace engine {

std::vector<Vector2> Outline::Offsets() const {
  const float x = effectDistance.x, y = effectDistance.y;
  std::vector<Vector2> out{{-x, -y}, {x, -y}, {-x, y}, {x, y}};
  // The default distances give (±3, ±3), then (0, -6).
  if (shadowDistance.x != 0 || shadowDistance.y != 0) out.push_back(shadowDistance);
  return out;
}

void Outline::DumpSummary(nlohmann::json& out) const {
  out["effectColor"] = effectColor.ToHex();
}

}  // namespace engine
