/*
 * Moves a content rect inside a view rect in response to drags, wheel steps and leftover speed,
 * and reports where it ends up. The limits come from CalculateOffset, which compares both bounds
 * in the view's space and returns the shift that closes a gap at an end. OnBeginDrag must store
 * the start points before OnDrag can work; OnDrag and OnScroll then move the content at once.
 * LateUpdate springs or glides it, measures the drag speed and compares with the previous frame to
 * raise onValueChanged, so moves made through the setters are reported there too.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Mathf.h"
#include "engine/Time.h"

namespace engine {

namespace {

// Axis 0 is x and any other value is y. The reference form lets per-axis code write the component
// back.
float& Axis(Vector2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
float Axis(const Vector2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

// How far content pulled past its end by `overStretching` is drawn: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // The result stays below viewSize however far the pull goes: with a view of 100, a pull of 100
  // gives (1 - 1 / 1.55) * 100, about 35.5.
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
         Mathf::Sign(overStretching);
}

// A critically damped spring towards `target`, the usual smoothing of 2D engines.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  // The floor keeps omega finite when the smoothing time is 0.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Never overshoot.
  if ((target - current > 0) == (out > target)) {
    out = target;
    speed = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

}  // namespace

// Null when there is no viewport and the object's own transform is not a RectTransform, so callers
// must check.
RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return dynamic_cast<RectTransform*>(transform());
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  RectTransform* v = View();
  if (!v) return {};
  Rect r = v->rect();
  return {r.min(), r.max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
  RectTransform* c = content.get();
  RectTransform* v = View();
  if (!c || !v) return {};
  // Going through world corners takes the content's own scale and rotation into account; the
  // result is the axis-aligned box around them.
  auto corners = c->GetWorldCorners();
  Vector2 lo{Mathf::Infinity, Mathf::Infinity}, hi{-Mathf::Infinity, -Mathf::Infinity};
  for (const Vector3& w : corners) {
    Vector2 p = Vector2(v->InverseTransformPoint(w));
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Content smaller than the view counts as the view's size, placed by its pivot, so it rests at
  // the end its pivot names instead of floating anywhere.
  Bounds view = ViewBounds();
  Vector2 size = hi - lo, centre = (lo + hi) * 0.5f;
  Vector2 pivot = c->pivot();
  for (int axis = 0; axis < 2; ++axis) {
    float excess = Axis(view.size(), axis) - Axis(size, axis);
    if (excess > 0) {
      // In a view from 0 to 100, content from 60 to 100 with pivot 1 has an excess of 60. Its
      // centre moves from 80 to 50, so the bounds become 0 to 100 and no correction is asked for.
      Axis(centre, axis) -= excess * (Axis(pivot, axis) - 0.5f);
      Axis(size, axis) = Axis(view.size(), axis);
    }
  }
  return {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns the shift that brings the content back to its ends after a move by `delta`, which counts
// from the current position because ContentBounds reads the content where it is now. With a view
// from 0 to 100 and content from 20 to 220, the offset is -20. An axis that does not scroll keeps
// an offset of 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset{};
  if (movementType == MovementType::Unrestricted) return offset;
  Bounds view = ViewBounds(), c = ContentBounds();
  Vector2 lo = c.min + delta, hi = c.max + delta;
  if (horizontal) {
    if (lo.x > view.min.x)
      offset.x = view.min.x - lo.x;
    else if (hi.x < view.max.x)
      offset.x = view.max.x - hi.x;
  }
  if (vertical) {
    if (hi.y < view.max.y)
      offset.y = view.max.y - hi.y;
    else if (lo.y > view.min.y)
      offset.y = view.min.y - lo.y;
  }
  return offset;
}

float ScrollRect::NormalizedPosition(int axis) const {
  Bounds view = ViewBounds(), c = ContentBounds();
  float hidden = Axis(c.size(), axis) - Axis(view.size(), axis);
  // Content that fits has no range to divide by, so the answer is one end or the other.
  if (hidden <= 0) return Axis(view.min, axis) > Axis(c.min, axis) ? 1.0f : 0.0f;
  // A view from 0 to 100 over content from -50 to 250 hides 200 and gives 50 / 200 = 0.25. Content
  // pulled past an end reads below 0 or above 1.
  return (Axis(view.min, axis) - Axis(c.min, axis)) / hidden;
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content.get();
  if (!c || !std::isfinite(value)) return;
  Bounds view = ViewBounds(), bounds = ContentBounds();
  float hidden = Axis(bounds.size(), axis) - Axis(view.size(), axis);
  // The inverse of NormalizedPosition: 0.25 with 200 hidden puts the content's lower edge 50 below
  // the view's. The value is not clamped to 0..1.
  float wantedMin = Axis(view.min, axis) - value * std::max(0.0f, hidden);
  Vector2 pos = c->anchoredPosition();
  float moved = Axis(pos, axis) + wantedMin - Axis(bounds.min, axis);
  if (std::fabs(moved - Axis(pos, axis)) > 0.001f) {
    Axis(pos, axis) = moved;
    c->set_anchoredPosition(pos);
    // Leftover speed would carry the content away from the position just set.
    Axis(velocity_, axis) = 0;
  }
}

void ScrollRect::set_normalizedPosition(Vector2 v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

// Drags, wheel steps and LateUpdate all move the content through here, which holds a locked axis
// at its present position.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 now = c->anchoredPosition();
  if (!horizontal) position.x = now.x;
  if (!vertical) position.y = now.y;
  if (!(position == now)) c->set_anchoredPosition(position);
}

bool ScrollRect::LocalPoint(Vector2 screen, Vector2& local) const {
  RectTransform* v = View();
  if (!v) return false;
  local = v->ScreenToLocalPoint(screen);
  return true;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
  velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (!isActiveAndEnabled() || !content) return;
  // dragging_ is set only once both start points are stored, since OnDrag relies on them.
  if (!LocalPoint(data.position, pointerStartLocal_)) return;
  contentStartPosition_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !isActiveAndEnabled() || !content) return;
  Vector2 local;
  if (!LocalPoint(data.position, local)) return;
  // Measured from the start of the drag, not from the last event, so the rubber band's correction
  // does not build up from one event to the next.
  Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
  Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    Bounds view = ViewBounds();
    // `position` already sits at the end here. A pull of 100 past it in a view of 100 has offset
    // -100, and subtracting RubberDelta's -35.5 draws the content 35.5 past the end.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!isActiveAndEnabled() || !content) return;
  Vector2 delta = data.scrollDelta;
  delta.y = -delta.y;  // the wheel turned up shows what is above
  if (vertical && !horizontal) {
    // A view that scrolls one way takes the stronger wheel axis, so a sideways wheel also moves a
    // vertical list.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  if (movementType == MovementType::Clamped)
    position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
  // Lasts until the end of the next LateUpdate, where it makes the spring three times slower.
  scrolling_ = true;
}

void ScrollRect::OnEnable() {
  dragging_ = false;
  hasPrev_ = false;
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  float dt = Time::unscaledDeltaTime;
  Vector2 offset = CalculateOffset({});
  // A held drag sets the position itself, so the spring and the glide wait for its release.
  if (dt > 0 && !dragging_ && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
        float speed = Axis(velocity_, axis);
        float smoothTime = scrolling_ ? elasticity * 3 : elasticity;
        Axis(position, axis) = SmoothDamp(Axis(position, axis), Axis(position, axis) + Axis(offset, axis),
                                          speed, smoothTime, dt);
        if (std::fabs(speed) < 1) speed = 0;
        Axis(velocity_, axis) = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, half a
        // second leaves about 0.37 of the speed.
        Axis(velocity_, axis) *= std::pow(decelerationRate, dt);
        if (std::fabs(Axis(velocity_, axis)) < 1) Axis(velocity_, axis) = 0;
        Axis(position, axis) += Axis(velocity_, axis) * dt;
      } else {
        Axis(velocity_, axis) = 0;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    // prevPosition_ still holds the previous frame's position here, so this must run before it is
    // updated below. Blending evens out jumps in the speed that release will hand to the glide.
    Vector2 fresh = (c->anchoredPosition() - prevPosition_) / dt;
    velocity_ = Vector2::Lerp(velocity_, fresh, dt * 10);
  }
  if (!horizontal) velocity_.x = 0;
  if (!vertical) velocity_.y = 0;
  Bounds view = ViewBounds(), bounds = ContentBounds();
  Vector2 now = c->anchoredPosition();
  // The bounds are compared as well, because a resize changes the normalized position without
  // moving the content. The first pass after enabling only records a baseline and raises no event.
  if (!hasPrev_ || !(view == prevViewBounds_) || !(bounds == prevContentBounds_) || !(now == prevPosition_)) {
    if (hasPrev_) onValueChanged.Invoke(normalizedPosition());
    prevViewBounds_ = view;
    prevContentBounds_ = bounds;
    // `now` was read before the event, so a move made by a listener shows up as a change in the
    // next frame.
    prevPosition_ = now;
    hasPrev_ = true;
  }
  scrolling_ = false;
}

void ScrollRect::RemapReferences(const CloneMap& map) {
  content.Remap(map);
  viewport.Remap(map);
  onValueChanged.Remap(map);
}

void ScrollRect::DumpSummary(nlohmann::json& out) const {
  Vector2 n = normalizedPosition();
  // Rounded to three decimals, so 0.33333 is written as 0.333.
  out["normalizedPosition"] = {std::round(n.x * 1000) / 1000, std::round(n.y * 1000) / 1000};
  if (dragging_) out["dragging"] = true;
}

}  // namespace engine
