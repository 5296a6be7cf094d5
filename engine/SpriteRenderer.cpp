/*
 * Holds how one object's sprite is drawn and derives its rectangle from that. size() picks the
 * sprite's or the chosen size, localBounds() places it around the pivot with flips applied, and
 * bounds() carries it through the transform. Enabling and disabling move the renderer in and out
 * of the shared list behind Active().
 */
#include "engine/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Sprites.h"
#include "engine/Transform.h"

namespace engine {

namespace {
ComponentRegistry<SpriteRenderer>& Registry() {
  static ComponentRegistry<SpriteRenderer> registry;
  return registry;
}
}  // namespace

void SpriteRenderer::set_sprite(std::shared_ptr<const Sprite> sprite) {
  sprite_ = std::move(sprite);
  // A sliced renderer that never had its own size starts at the picture's.
  if (!sizeSet_ && sprite_) size_ = sprite_->worldSize();
}

bool SpriteRenderer::set_sprite(std::string_view name) {
  auto s = Sprites::Find(name);
  if (!s) {
    Debug::LogWarning("the sprite '" + std::string(name) + "' is not known; '" +
                      (gameObject() ? gameObject()->name : std::string()) + "' keeps its picture");
    return false;
  }
  // The shared_ptr argument selects the other overload, which also updates the size.
  set_sprite(std::move(s));
  return true;
}

void SpriteRenderer::set_drawMode(SpriteDrawMode mode) {
  if (mode == drawMode_) return;
  drawMode_ = mode;
  if (mode == SpriteDrawMode::Sliced && !sizeSet_ && sprite_) size_ = sprite_->worldSize();
}

Vector2 SpriteRenderer::size() const {
  // Until set_size is called, sliced mode follows the current sprite as well. A size set in simple
  // mode is kept and takes effect once the mode is sliced.
  if (drawMode_ == SpriteDrawMode::Simple || !sizeSet_) return sprite_ ? sprite_->worldSize() : size_;
  return size_;
}

void SpriteRenderer::set_size(Vector2 size) {
  if (!std::isfinite(size.x) || !std::isfinite(size.y)) return;
  size_ = {std::fabs(size.x), std::fabs(size.y)};
  sizeSet_ = true;
}

Rect SpriteRenderer::localBounds() const {
  if (!sprite_) return {};
  Vector2 s = size();
  Vector2 p = sprite_->pivot;
  float x0 = -p.x * s.x, y0 = -p.y * s.y;
  // Mirroring happens about the pivot, which is the object's origin.
  if (flipX_) x0 = -(x0 + s.x);
  // With height 2 and pivot 0.25 the span -0.5 to 1.5 becomes -1.5 to 0.5.
  if (flipY_) y0 = -(y0 + s.y);
  return {x0, y0, s.x, s.y};
}

Rect SpriteRenderer::bounds() const {
  Rect r = localBounds();
  if (!sprite_ || !transform()) return r;
  Transform* t = transform();
  // Rotation can make any corner the outermost, so all four are transformed before taking the
  // extremes.
  Vector3 corners[4] = {t->TransformPoint({r.x, r.y, 0}), t->TransformPoint({r.xMax(), r.y, 0}),
                        t->TransformPoint({r.x, r.yMax(), 0}), t->TransformPoint({r.xMax(), r.yMax(), 0})};
  Vector2 lo{corners[0].x, corners[0].y}, hi = lo;
  for (const Vector3& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return Rect::MinMax(lo, hi);
}

const std::vector<SpriteRenderer*>& SpriteRenderer::Active() {
  return Registry().items();
}

void SpriteRenderer::OnEnable() {
  // The ticket member belongs to this renderer and is passed again at each enable.
  Registry().Add(this, ticket_);
}
void SpriteRenderer::OnDisable() {
  Registry().Remove(this);
}
SpriteRenderer::~SpriteRenderer() {
  // The list holds raw pointers, so a destroyed renderer must not stay in it.
  Registry().Remove(this);
}

void SpriteRenderer::DumpSummary(nlohmann::json& out) const {
  out["sprite"] = sprite_ ? sprite_->name : "";
  out["color"] = color_.ToHex();
  out["sortingOrder"] = sortingOrder_;
  if (drawMode_ == SpriteDrawMode::Sliced) out["size"] = {size().x, size().y};
  // Flips and the enabled state are written only when they differ from the default.
  if (flipX_) out["flipX"] = true;
  if (flipY_) out["flipY"] = true;
  if (!enabled()) out["enabled"] = false;
}

}  // namespace engine
