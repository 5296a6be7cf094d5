#pragma once
// A faint picture drifting up a menu screen, wandering from side to side; at the top (7 units above
// the middle) it comes back at the bottom with a new picture, size, speed and faintness. Units are
// those of its parent, a view 8 units wide and 14 tall.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

class RandomGram : public engine::ComponentT<RandomGram> {
 public:
  std::vector<std::shared_ptr<const engine::Sprite>> sprites;
  float speed = 0;

  void Awake() override;
  void FixedUpdate() override;
  std::string TypeName() const override { return "RandomGram"; }
  void DumpSummary(nlohmann::json& out) const override;

  void ResetGram();
};
