/*
 * Turns a pointer position into a value and lays out the fill and handle by their anchors. A press
 * or drag goes through FollowPointer to a 0..1 position, then through set_normalizedValue to Set,
 * which adjusts, stores, redraws and notifies in that order.
 */
#include "engine/ui/Slider.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Mathf.h"

namespace engine {

float Slider::ClampValue(float v) const {
  if (!std::isfinite(v)) v = minValue;
  // Sorting the limits lets minValue be larger than maxValue.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = Mathf::Clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
  v = ClampValue(v);
  // Compared after rounding, so with wholeNumbers a drag from 3.2 to 3.4 stays at 3 and raises no
  // event.
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  // An empty range has no position to compute, so it reads as 0.
  if (maxValue == minValue) return 0;
  return Mathf::InverseLerp(minValue, maxValue, value_);
}

void Slider::set_normalizedValue(float n) {
  set_value(Mathf::Lerp(minValue, maxValue, n));
}

// Sets only anchors, so the children follow when the slider is resized. At 0.25 from right to
// left, the fill spans 0.75 to 1 and the handle sits at 0.75; across the axis both span 0 to 1.
void Slider::UpdateVisuals() {
  float n = normalizedValue();
  bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
  auto along = [&](Vector2 v, float a) {
    (axis == 0 ? v.x : v.y) = a;
    return v;
  };
  if (RectTransform* fill = fillRect.get()) {
    fill->set_anchorMin(along({0, 0}, reversed ? 1 - n : 0));
    fill->set_anchorMax(along({1, 1}, reversed ? 1 : n));
  }
  if (RectTransform* handle = handleRect.get()) {
    float at = reversed ? 1 - n : n;
    handle->set_anchorMin(along({0, 0}, at));
    handle->set_anchorMax(along({1, 1}, at));
  }
}

void Slider::FollowPointer(Vector2 screen) {
  auto* rt = dynamic_cast<RectTransform*>(transform());
  if (!rt) return;
  Rect r = rt->rect();
  Vector2 p = rt->ScreenToLocalPoint(screen);
  bool horizontalAxis = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  // r.x is the rect's left edge in local space: with r.x = -100 and a width of 200, a pointer at
  // -50 gives 0.25, or 0.75 once reversed.
  float t = horizontalAxis ? (r.width > 0 ? (p.x - r.x) / r.width : 0)
                           : (r.height > 0 ? (p.y - r.y) / r.height : 0);
  t = Mathf::Clamp01(t);
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
  set_normalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (IsInteractable()) FollowPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
  if (IsInteractable()) FollowPointer(data.position);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // The limits are plain fields that can change without touching the value, so it is fitted to
  // them again here, without an event.
  value_ = ClampValue(value_);
  UpdateVisuals();
}

void Slider::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  fillRect.Remap(map);
  handleRect.Remap(map);
  onValueChanged.Remap(map);
}

void Slider::DumpSummary(nlohmann::json& out) const {
  Selectable::DumpSummary(out);
  out["value"] = value_;
}

}  // namespace engine
