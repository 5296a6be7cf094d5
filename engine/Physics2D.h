#pragma once
// Point queries against the 2D hit areas. Only enabled colliders of objects active in the hierarchy
// take part, and not those of objects already being destroyed; the first one made wins a tie, so a
// query gives the same answer in every run. The caller reads the tag of the collider's object.
#include <vector>

#include "engine/BoxCollider2D.h"
#include "engine/Vector2.h"

namespace engine {

class Physics2D {
 public:
  static constexpr int kAllLayers = -1;

  // The first collider under the point, or nullptr. `layerMask` has bit n set for objects of layer n.
  static BoxCollider2D* OverlapPoint(Vector2 point, int layerMask = kAllLayers);
  // Every collider under the point, in creation order.
  static std::vector<BoxCollider2D*> OverlapPointAll(Vector2 point, int layerMask = kAllLayers);
};

}  // namespace engine
