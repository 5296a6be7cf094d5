#pragma once
// An endless sideways scroll over two background tiles 17.5 units wide, children of this object:
// the object moves right, and each time it has gone one tile width the tile on the right jumps two
// widths to the left and becomes the last child. Units are those of the object's parent.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Transform;
}

class BackGroundMovement : public engine::ComponentT<BackGroundMovement> {
 public:
  static constexpr float kTileWidth = 17.5f;

  std::vector<engine::Ref<engine::Transform>> BackGrounds;  // the rightmost tile first
  float Speed = 1;
  float DeltaMoving = 0;  // kept for the scene; the scroll does not read it
  float CurrentDeltaMoving = 0;

  void Awake() override;
  void Update() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "BackGroundMovement"; }
  void DumpSummary(nlohmann::json& out) const override;
};
