/*
 * Composes local position, rotation and scale through the parent chain and maintains the links
 * between parents and children. World values are not cached: each query walks up to the root, and
 * the world setters convert back into local values. SetParent ties both halves together by reading
 * the world placement, relinking and then solving for new local values. Each link is stored on
 * both sides, so parent_ and the parent's children_ must change together.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/Scene.h"

namespace engine {

namespace {
// A 2D affine map (x, y) plus an offset and scale along the view axis.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx, y' = b x + d y + ty
  float sz = 1, tz = 0;
  // Scales first, then rotates, then moves. With position (1, 0), 90 degrees and scale 2, the
  // point (1, 0) becomes (2, 0), then (0, 2), then (1, 2).
  static Affine Local(Vector3 p, float degrees, Vector3 s) {
    float r = degrees * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
    Affine m;
    m.a = cs * s.x;
    m.b = sn * s.x;
    m.c = -sn * s.y;
    m.d = cs * s.y;
    m.tx = p.x;
    m.ty = p.y;
    m.sz = s.z;
    m.tz = p.z;
    return m;
  }
  // The right-hand map is applied first, so a parent goes on the left of its child.
  Affine operator*(const Affine& o) const {
    Affine m;
    m.a = a * o.a + c * o.b;
    m.b = b * o.a + d * o.b;
    m.c = a * o.c + c * o.d;
    m.d = b * o.c + d * o.d;
    m.tx = a * o.tx + c * o.ty + tx;
    m.ty = b * o.tx + d * o.ty + ty;
    m.sz = sz * o.sz;
    m.tz = sz * o.tz + tz;
    return m;
  }
  Vector3 Apply(Vector3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, sz * p.z + tz}; }
  Vector3 ApplyInverse(Vector3 p) const {
    float det = a * d - b * c;
    // A map flattened by a zero scale has no inverse, so the result is the origin instead of a
    // division by zero. For a uniform scale s the determinant is s squared, which puts the limit
    // near 1e-6.
    if (std::fabs(det) < 1e-12f) return {0, 0, 0};
    float x = p.x - tx, y = p.y - ty;
    float z = sz != 0 ? (p.z - tz) / sz : 0;
    return {(d * x - c * y) / det, (-b * x + a * y) / det, z};
  }
};

Affine WorldOf(const Transform* t) {
  Affine m = Affine::Local(t->localPosition(), t->localRotation(), t->localScale());
  for (const Transform* p = t->parent(); p; p = p->parent())
    m = Affine::Local(p->localPosition(), p->localRotation(), p->localScale()) * m;
  return m;
}
}  // namespace

// Copies the local values but not the parent or children, so a clone starts unlinked.
Transform::Transform(const Transform& o)
    : Component(o), localPosition_(o.localPosition_), localScale_(o.localScale_), localRotation_(o.localRotation_) {}

// The engine unlinks a transform before it frees it; nothing to do here.
Transform::~Transform() = default;

// An object's own rotation and scale do not move its origin, so only the parent's map is needed.
Vector3 Transform::position() const { return parent_ ? WorldOf(parent_).Apply(localPosition_) : localPosition_; }

void Transform::set_position(Vector3 world) {
  localPosition_ = parent_ ? WorldOf(parent_).ApplyInverse(world) : world;
}

// Angles are summed without wrapping: 350 under a parent at 20 gives 370.
float Transform::rotation() const {
  float r = localRotation_;
  for (const Transform* p = parent_; p; p = p->parent_) r += p->localRotation_;
  return r;
}

void Transform::set_rotation(float worldDegrees) {
  localRotation_ = worldDegrees - (parent_ ? parent_->rotation() : 0.0f);
}

// A product per axis that takes no account of rotations between the levels.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
  return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const { return WorldOf(this).Apply(local); }
Vector3 Transform::InverseTransformPoint(Vector3 world) const { return WorldOf(this).ApplyInverse(world); }

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // IsChildOf also holds for the transform itself, so this refuses self-parenting too.
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  // The scene and world values are read while the old parent is still linked, since they depend on
  // it. An object that becomes a root keeps this scene.
  int scene = gameObject() ? gameObject()->sceneHandle() : kUntitledScene;
  Vector3 worldPos = position(), worldScale = lossyScale();
  float worldRot = rotation();
  DetachFromParent();
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(this);
  } else if (gameObject()) {
    gameObject()->sceneHandle_ = scene;
  }
  if (worldPositionStays) {
    set_position(worldPos);
    set_rotation(worldRot);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // Divides out the new parent's scale: world scale 2 under a parent of 4 gives 0.5 locally. An
    // axis the parent flattens to zero gets 0.
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                   ps.z != 0 ? worldScale.z / ps.z : 0};
  }
  // Both notifications come last, so they see the new parent and the final local values.
  if (gameObject() && Engine::Exists()) Engine::Current().ActiveStateChanged(gameObject());
  OnParentChanged(worldPositionStays);
}

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < int(children_.size()) ? children_[index] : nullptr;
}

// Takes one name per step and follows the first child that matches, without backtracking. If two
// children are called "a" and only the second has a "b", "a/b" finds nothing. An empty path gives
// nullptr.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty() && t) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->gameObject() && c->gameObject()->name == part) {
        next = c;
        break;
      }
    t = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(t == this ? nullptr : t);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return int(std::find(s.begin(), s.end(), this) - s.begin());
}

// The index counts positions after this transform has been taken out. In A, B, C, moving A to 1
// leaves B, C and then gives B, A, C.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  index = std::clamp(index, 0, int(s.size()));
  s.insert(s.begin() + index, this);
}

// The count still includes this transform, so it is one too high; the clamp in SetSiblingIndex
// brings it down to the end.
void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? int(parent_->children_.size()) : 0); }

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

}  // namespace engine
