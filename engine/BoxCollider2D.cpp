/*
 * Derives the collider's world rectangle from the transform on each call, so there is no cached
 * copy to refresh when the object moves. OnEnable and OnDisable keep the shared registry behind
 * Active() in step with the enabled colliders.
 */
#include "engine/BoxCollider2D.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {

namespace {
ComponentRegistry<BoxCollider2D>& Registry() {
  static ComponentRegistry<BoxCollider2D> registry;
  return registry;
}
}  // namespace

void BoxCollider2D::set_size(Vector2 size) {
  if (!std::isfinite(size.x) || !std::isfinite(size.y)) return;
  size_ = {std::fabs(size.x), std::fabs(size.y)};
}

Rect BoxCollider2D::bounds() const {
  Vector3 p = transform() ? transform()->position() : Vector3{};
  Vector3 s = transform() ? transform()->lossyScale() : Vector3::one();
  // The offset follows the sign of the scale while the extent uses its magnitude: size 2x1 and
  // offset (1, 0) at (3, 0) with scale (-2, 1) give center (1, 0) and extent 4x1, so the left edge
  // is at -1.
  Vector2 center{p.x + offset_.x * s.x, p.y + offset_.y * s.y};
  Vector2 extent{std::fabs(size_.x * s.x), std::fabs(size_.y * s.y)};
  return {center.x - extent.x / 2, center.y - extent.y / 2, extent.x, extent.y};
}

bool BoxCollider2D::OverlapPoint(Vector2 worldPoint) const {
  return bounds().Contains(worldPoint);
}

const std::vector<BoxCollider2D*>& BoxCollider2D::Active() {
  return Registry().items();
}

void BoxCollider2D::OnEnable() {
  Registry().Add(this, ticket_);
}
void BoxCollider2D::OnDisable() {
  Registry().Remove(this);
}
BoxCollider2D::~BoxCollider2D() {
  // Keeps a dangling pointer out of Active() even if OnDisable did not run first.
  Registry().Remove(this);
}

void BoxCollider2D::DumpSummary(nlohmann::json& out) const {
  out["size"] = {size_.x, size_.y};
  if (offset_.x != 0 || offset_.y != 0) out["offset"] = {offset_.x, offset_.y};
  if (!enabled()) out["enabled"] = false;
}

}  // namespace engine
