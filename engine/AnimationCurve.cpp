/*
 * Builds key-framed curves and evaluates them. The constructor and AddKey keep the keys in time
 * order, which the binary search in Evaluate depends on; times outside the keys are first brought
 * back in by Wrap.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "engine/Mathf.h"

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // The sort is stable, so keys with the same time keep their given order and form a jump: from
  // that time on the later one applies.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
  float slope = (v1 - v0) / (t1 - t0);
  // Keys are kept in time order, so the slope goes out of whichever key comes first.
  if (t1 < t0) return AnimationCurve({{t1, v1, 0, slope}, {t0, v0, slope, 0}});
  return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
  return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

int AnimationCurve::AddKey(Keyframe key) {
  // A key whose time is already taken goes in after the existing ones.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  return int(keys_.insert(it, key) - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
  if (index >= 0 && index < int(keys_.size())) keys_.erase(keys_.begin() + index);
}

namespace {
float Wrap(float t, float start, float end, WrapMode mode) {
  float len = end - start;
  if (len <= 0) return start;
  switch (mode) {
    case WrapMode::Loop: return start + Mathf::Repeat(t - start, len);
    case WrapMode::PingPong: return start + Mathf::PingPong(t - start, len);
    case WrapMode::Clamp: break;
  }
  return Mathf::Clamp(t, start, end);
}
}  // namespace

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  if (keys_.size() == 1) return keys_[0].value;
  float start = keys_.front().time, end = keys_.back().time;
  if (t < start) t = Wrap(t, start, end, preWrapMode);
  // With keys from 0 to 2, a time of 2.5 becomes 0.5 when looping, 1.5 in ping-pong and 2 when
  // clamped.
  if (t > end) t = Wrap(t, start, end, postWrapMode);
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  if (it == keys_.begin()) return keys_.front().value;
  // The search looks for a key strictly after t, so a time exactly on the last key finds none and
  // takes that key's value.
  if (it == keys_.end()) return keys_.back().value;
  const Keyframe& k0 = *(it - 1);
  const Keyframe& k1 = *it;
  float dt = k1.time - k0.time;
  if (dt <= 0) return k1.value;
  // This must come before the blend, where an infinite tangent times a zero weight would give NaN.
  if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
  float s = (t - k0.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Tangents are slopes per unit of time, hence the factor dt. With flat tangents between values 0
  // and 1, a quarter of the way gives 0.15625, a slow start.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace engine
