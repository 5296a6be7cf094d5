#pragma once
// A rectangular 2D hit area on its object: `size` and `offset` in the object's local units, placed in
// the world through the transform's position and lossy scale (it stays axis-aligned; the rotation of
// a wobbling tube does not tilt it). Point queries go through Physics2D.
#include <vector>

#include "engine/Component.h"
#include "engine/ComponentRegistry.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"

namespace engine {

class BoxCollider2D : public ComponentT<BoxCollider2D> {
 public:
  Vector2 size() const { return size_; }
  void set_size(Vector2 size);  // negative components are taken as their magnitude
  Vector2 offset() const { return offset_; }
  void set_offset(Vector2 offset) { offset_ = offset; }

  // The world rectangle.
  Rect bounds() const;
  // Whether the world point lies in the rectangle (left and bottom edges in, right and top out),
  // whatever the enabled state.
  bool OverlapPoint(Vector2 worldPoint) const;

  // Enabled colliders of active objects, in creation order.
  static const std::vector<BoxCollider2D*>& Active();

  void OnEnable() override;
  void OnDisable() override;
  ~BoxCollider2D() override;
  std::string TypeName() const override { return "BoxCollider2D"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  Vector2 size_{1, 1};
  Vector2 offset_{};
  ComponentRegistry<BoxCollider2D>::Ticket ticket_;
};

}  // namespace engine
