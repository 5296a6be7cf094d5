/*
 * Stores the tracks of a clip and translates between property names and the values of
 * AnimatedProperty. Tracks added by name go through ParseProperty first and then share the typed
 * AddTrack.
 */
#include "engine/AnimationClip.h"

#include <algorithm>

#include "engine/Debug.h"

namespace engine {

namespace {
struct NamedProperty {
  const char* name;
  AnimatedProperty property;
};
// Two names stand for LocalRotation. Both are accepted when parsing, but PropertyName returns the
// first match, so "localEulerAngles.z" comes back as "localRotation".
constexpr NamedProperty kNames[] = {
    {"localPosition.x", AnimatedProperty::LocalPositionX},
    {"localPosition.y", AnimatedProperty::LocalPositionY},
    {"localPosition.z", AnimatedProperty::LocalPositionZ},
    {"localScale.x", AnimatedProperty::LocalScaleX},
    {"localScale.y", AnimatedProperty::LocalScaleY},
    {"localScale.z", AnimatedProperty::LocalScaleZ},
    {"localRotation", AnimatedProperty::LocalRotation},
    {"localEulerAngles.z", AnimatedProperty::LocalRotation},
    {"color.r", AnimatedProperty::ColorR},
    {"color.g", AnimatedProperty::ColorG},
    {"color.b", AnimatedProperty::ColorB},
    {"color.a", AnimatedProperty::ColorA},
    {"active", AnimatedProperty::Active},
};
}  // namespace

float AnimationClip::length() const {
  if (length_ > 0) return length_;
  float last = 0;
  // Curves keep their keys sorted, so the last key is the latest. Tracks ending at 0.5 and 1.2
  // give 1.2, and a clip without keys gives 0.
  for (const AnimationTrack& t : tracks_)
    if (!t.curve.keys().empty()) last = std::max(last, t.curve.keys().back().time);
  return last;
}

AnimationTrack& AnimationClip::AddTrack(std::string path, AnimatedProperty property, AnimationCurve curve) {
  // The returned reference points into the vector, so adding another track may leave it dangling.
  tracks_.push_back({std::move(path), property, std::move(curve)});
  return tracks_.back();
}

bool AnimationClip::AddTrack(std::string path, std::string_view property, AnimationCurve curve) {
  auto p = ParseProperty(property);
  if (!p) {
    Debug::LogWarning("the clip '" + name + "' cannot animate '" + std::string(property) +
                      "'; the track is left out");
    return false;
  }
  AddTrack(std::move(path), *p, std::move(curve));
  return true;
}

std::optional<AnimatedProperty> AnimationClip::ParseProperty(std::string_view name) {
  for (const auto& n : kNames)
    if (name == n.name) return n.property;
  return std::nullopt;
}

const char* AnimationClip::PropertyName(AnimatedProperty property) {
  for (const auto& n : kNames)
    if (n.property == property) return n.name;
  return "?";
}

}  // namespace engine
