/*
 * Scrolls by moving the parent object while the tiles stay still within it, except for the one
 * that jumps; the order of BackGrounds records which tile is rightmost.
 */
#include "decor/BackGroundMovement.h"

#include <nlohmann/json.hpp>

#include "engine/Time.h"
#include "engine/Transform.h"

void BackGroundMovement::Awake() {
  CurrentDeltaMoving = transform()->localPosition().x;
}

void BackGroundMovement::Update() {
  engine::Vector3 p = transform()->localPosition();
  p.x += Speed * engine::Time::deltaTime;
  transform()->set_localPosition(p);
  if (p.x - CurrentDeltaMoving < kTileWidth || BackGrounds.empty()) return;
  // The tile that went off to the right comes round to the left of the other.
  engine::Ref<engine::Transform> first = BackGrounds.front();
  BackGrounds.erase(BackGrounds.begin());
  BackGrounds.push_back(first);
  if (engine::Transform* tile = first.get()) {
    engine::Vector3 lp = tile->localPosition();
    // With tiles at local x 0 and -17.5, the first lands at -35, edge to edge with the other.
    lp.x -= 2 * kTileWidth;
    tile->set_localPosition(lp);
    tile->SetAsLastSibling();
  }
  // Measured from the real position, so a late jump never shortens the next stretch.
  CurrentDeltaMoving = p.x;
}

void BackGroundMovement::RemapReferences(const engine::CloneMap& map) {
  for (auto& t : BackGrounds) t.Remap(map);
}

void BackGroundMovement::DumpSummary(nlohmann::json& out) const {
  out["x"] = transform()->localPosition().x;
  out["lastJumpAt"] = CurrentDeltaMoving;
}
