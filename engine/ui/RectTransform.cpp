/*
 * Lays out rectangles from anchors, pivot and sizeDelta, and converts between screen and local
 * space. Sizes are not stored: rect() derives them from the parent's rect, recursing upwards. Only
 * the local position and `reference_`, the anchor point it was last placed against, are kept, and
 * anchoredPosition is their difference. Setters that alter the rect or its anchor point therefore
 * finish by updating the children, whose own reference points depend on it. Hit tests take a
 * screen point down the parent chain and compare it with rect().
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) {
  return {a.x * b.x, a.y * b.y};
}
}  // namespace

// The cached parent pointers are not copied; they start null, so the copy looks up its own parent.
RectTransform::RectTransform(const RectTransform& o)
    : ComponentT<RectTransform, Transform>(o),
      anchorMin_(o.anchorMin_),
      anchorMax_(o.anchorMax_),
      pivot_(o.pivot_),
      sizeDelta_(o.sizeDelta_),
      reference_(o.reference_) {}

const RectTransform* RectTransform::ParentRectTransform() const {
  // Layout asks for the parent all the time; remember what kind it is.
  if (parent() != seenParent_) {
    seenParent_ = parent();
    parentRect_ = dynamic_cast<const RectTransform*>(seenParent_);
  }
  return parentRect_;
}

Rect RectTransform::ParentRect() const {
  if (const RectTransform* p = ParentRectTransform()) return p->rect();
  return {};
}

Vector2 RectTransform::AnchorReference() const {
  Rect pr = ParentRect();
  // The pivot picks a point between the anchors. With anchors 0 and 1, pivot 0.25 and a parent
  // spanning -200..200, the reference is -200 + 400 * 0.25 = -100.
  Vector2 anchor = anchorMin_ + Mul(anchorMax_ - anchorMin_, pivot_);
  return pr.min() + Mul(pr.size(), anchor);
}

Rect RectTransform::rect() const {
  // In a parent 400 wide, anchors at 0.25 and 0.75 with a sizeDelta of 20 give a width of 220; a
  // pivot of 0.5 then puts x at -110.
  Vector2 size = Mul(ParentRect().size(), anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::anchoredPosition() const {
  return Vector2(localPosition()) - reference_;
}

void RectTransform::set_anchoredPosition(Vector2 v) {
  Vector3 p = localPosition();
  set_localPosition({reference_.x + v.x, reference_.y + v.y, p.z});
}

void RectTransform::set_anchorMin(Vector2 v) {
  anchorMin_ = v;
  Relayout(true);
}

void RectTransform::set_anchorMax(Vector2 v) {
  anchorMax_ = v;
  Relayout(true);
}

void RectTransform::set_pivot(Vector2 v) {
  pivot_ = v;
  Relayout(true);
}

void RectTransform::set_sizeDelta(Vector2 v) {
  sizeDelta_ = v;
  // The reference point does not depend on sizeDelta, so this element stays where it is and only
  // its children need a new layout.
  RelayoutChildren();
}

Vector2 RectTransform::offsetMin() const {
  return anchoredPosition() - Mul(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Mul(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::set_offsetMin(Vector2 v) {
  // Moving the lower-left corner alone: the size grows by what the corner moved, and the pivot
  // moves by its share of that.
  Vector2 change = v - offsetMin();
  sizeDelta_ -= change;
  // With pivot 0.25, moving offsetMin.x up by 10 shrinks the size by 10 and moves the pivot by
  // 7.5, which leaves offsetMax unchanged.
  set_anchoredPosition(anchoredPosition() + Mul(change, Vector2::one() - pivot_));
  RelayoutChildren();
}

void RectTransform::set_offsetMax(Vector2 v) {
  Vector2 change = v - offsetMax();
  sizeDelta_ += change;
  // The mirror case: with pivot 0.25, 10 more on offsetMax.x grows the size by 10 and moves the
  // pivot by 2.5, so offsetMin stays.
  set_anchoredPosition(anchoredPosition() + Mul(change, pivot_));
  RelayoutChildren();
}

void RectTransform::SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                              Vector2 sizeDelta) {
  anchorMin_ = anchorMin;
  anchorMax_ = anchorMax;
  pivot_ = pivot;
  sizeDelta_ = sizeDelta;
  // The order matters: the reference is computed from the fields just set, set_anchoredPosition
  // adds it, and the children then read the finished rect.
  reference_ = AnchorReference();
  set_anchoredPosition(anchoredPosition);
  RelayoutChildren();
}

void RectTransform::StretchToParent() {
  SetLayout({0, 0}, {1, 1}, pivot_, {0, 0}, {0, 0});
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  if (axis != 0 && axis != 1) return;
  // For a size of 300 in a parent of 400 with anchors half the parent apart, sizeDelta becomes 300
  // - 400 * 0.5 = 100.
  float parentSize = axis == 0 ? ParentRect().width : ParentRect().height;
  float span = axis == 0 ? anchorMax_.x - anchorMin_.x : anchorMax_.y - anchorMin_.y;
  Vector2 d = sizeDelta_;
  (axis == 0 ? d.x : d.y) = size - parentSize * span;
  set_sizeDelta(d);
}

void RectTransform::Relayout(bool keepAnchoredPosition) {
  Vector2 ref = AnchorReference();
  if (keepAnchoredPosition) {
    Vector3 p = localPosition();
    // Shifts by the difference between the new and the last applied reference, so `reference_` may
    // only be overwritten afterwards. If the reference moves from 0 to 50, the local position
    // moves by 50 too.
    set_localPosition({p.x + ref.x - reference_.x, p.y + ref.y - reference_.y, p.z});
  }
  reference_ = ref;
  RelayoutChildren();
}

void RectTransform::RelayoutChildren() {
  // Children that are not rect transforms are skipped with everything below them, as nothing there
  // takes its size from this rect.
  for (Transform* child : children())
    if (auto* rt = dynamic_cast<RectTransform*>(child)) rt->Relayout(true);
}

void RectTransform::RefreshLayout() {
  Relayout(true);
}

void RectTransform::OnParentChanged(bool worldPositionStays) {
  // The cache is cleared before Relayout, which reads the parent's rect through it.
  seenParent_ = nullptr;
  parentRect_ = nullptr;
  // Keeping the world placement means the local position is already right for the new parent; the
  // anchored position is whatever that makes it. Otherwise the element keeps its anchored layout.
  Relayout(!worldPositionStays);
}

void RectTransform::GetWorldCorners(std::array<Vector3, 4>& corners) const {
  Rect r = rect();
  corners[0] = TransformPoint({r.x, r.y, 0});
  corners[1] = TransformPoint({r.x, r.yMax(), 0});
  corners[2] = TransformPoint({r.xMax(), r.yMax(), 0});
  corners[3] = TransformPoint({r.xMax(), r.y, 0});
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  std::array<Vector3, 4> c;
  GetWorldCorners(c);
  return c;
}

Rect RectTransform::GetScreenRect() const {
  // The bounds of a rotated element exceed its own size: a 100x100 square turned by 45° gives
  // about 141x141.
  auto c = GetWorldCorners();
  Vector2 lo{c[0].x, c[0].y}, hi = lo;
  for (const Vector3& p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return Rect::MinMax(lo, hi);
}

Rect RectTransform::GetCanvasRect() const {
  Rect r = GetScreenRect();
  Canvas* root = rootCanvas();
  float s = root ? root->scaleFactor() : 1.0f;
  // A scale of zero or less cannot be divided by, so the pixel rectangle is returned as it is.
  if (s <= 0) return r;
  return {r.x / s, r.y / s, r.width / s, r.height / s};
}

namespace {
// A world point taken down into a transform's local space, one parent at a time from the root. Most
// UI is not rotated, so the rotation is undone only where there is one. Nothing when a scale is 0.
std::optional<Vector2> WorldToLocal(const Transform* t, Vector2 p) {
  const Transform* chain[64];
  int n = 0;
  for (const Transform* u = t; u; u = u->parent()) {
    if (n == 64) return Vector2(t->InverseTransformPoint({p.x, p.y, 0}));  // very deep: the general way
    chain[n++] = u;
  }
  // The chain was filled from the child up, so it is walked backwards. Each step undoes position,
  // then rotation, then scale: with a parent at x 100 scaled by 2 and a child at x 10, world x 140
  // becomes 20 and then 10.
  for (int i = n - 1; i >= 0; --i) {
    const Transform* u = chain[i];
    Vector3 pos = u->localPosition(), scale = u->localScale();
    p = {p.x - pos.x, p.y - pos.y};
    if (float r = u->localRotation(); r != 0) {
      float c = std::cos(-r * Mathf::Deg2Rad), sn = std::sin(-r * Mathf::Deg2Rad);
      p = {p.x * c - p.y * sn, p.x * sn + p.y * c};
    }
    if (scale.x == 0 || scale.y == 0) return std::nullopt;
    p = {p.x / scale.x, p.y / scale.y};
  }
  return p;
}
}  // namespace

Vector2 RectTransform::ScreenToLocalPoint(Vector2 screenPoint) const {
  // A zero scale on the chain yields the origin here; ContainsScreenPoint uses the optional
  // directly to tell that case apart.
  return WorldToLocal(this, screenPoint).value_or(Vector2{});
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
  Rect r = rect();
  if (r.width <= 0 || r.height <= 0) return false;
  // A collapsed scale makes the inverse meaningless: nothing can be hit.
  std::optional<Vector2> p = WorldToLocal(this, screenPoint);
  // All four edges count as inside.
  return p && p->x >= r.x && p->x <= r.xMax() && p->y >= r.y && p->y <= r.yMax();
}

Canvas* RectTransform::canvas() const {
  for (const Transform* t = this; t; t = t->parent())
    if (Canvas* c = t->gameObject() ? t->gameObject()->GetComponent<Canvas>() : nullptr; c && c->enabled())
      return c;
  return nullptr;
}

Canvas* RectTransform::rootCanvas() const {
  // The walk does not stop at the first match: each enabled canvas higher up replaces the last,
  // leaving the topmost.
  Canvas* found = nullptr;
  for (const Transform* t = this; t; t = t->parent())
    if (Canvas* c = t->gameObject() ? t->gameObject()->GetComponent<Canvas>() : nullptr; c && c->enabled())
      found = c;
  return found;
}

void RectTransform::DumpSummary(nlohmann::json& out) const {
  Rect r = GetScreenRect();
  auto round2 = [](float v) { return std::round(v * 100.0f) / 100.0f; };
  out["rect"] = {round2(r.x), round2(r.y), round2(r.width), round2(r.height)};
}

}  // namespace engine
