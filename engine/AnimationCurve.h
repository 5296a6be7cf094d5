#pragma once
// A key-framed float curve: Hermite segments between keys with in and out tangents. An infinite
// tangent makes the segment hold its first value (a step). Outside the keys the wrap mode applies.
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

enum class WrapMode { Clamp, Loop, PingPong };

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

  float Evaluate(float time) const;
  int AddKey(Keyframe key);  // kept sorted by time; returns its index
  int AddKey(float time, float value) { return AddKey({time, value, 0, 0}); }
  void RemoveKey(int index);
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return int(keys_.size()); }
  float Duration() const { return keys_.empty() ? 0.0f : keys_.back().time - keys_.front().time; }

  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine
