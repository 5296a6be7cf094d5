#pragma once
// A key-framed clip: tracks that each drive one property of an object below the animator's object
// (found by a path of child names separated by '/', empty for the animator's own object) along a
// curve over the clip's time. Clips are plain data, shared by every animator that plays them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimationCurve.h"

namespace engine {

enum class AnimatedProperty {
  LocalPositionX,
  LocalPositionY,
  LocalPositionZ,
  LocalScaleX,
  LocalScaleY,
  LocalScaleZ,
  LocalRotation,  // degrees about the view axis
  ColorR,         // colour channels of the object's sprite renderer or UI graphic
  ColorG,
  ColorB,
  ColorA,
  Active,  // the object's active flag: shown while the curve is above 0.5
};

struct AnimationTrack {
  std::string path;
  AnimatedProperty property = AnimatedProperty::LocalPositionX;
  AnimationCurve curve;
};

class AnimationClip {
 public:
  AnimationClip() = default;
  AnimationClip(std::string name, float length, bool loop)
      : name(std::move(name)), loop(loop), length_(length) {}

  std::string name;
  bool loop = false;

  // The clip's length in seconds: as set, or else the time of its last key.
  float length() const;
  void set_length(float seconds) { length_ = seconds > 0 ? seconds : 0; }

  AnimationTrack& AddTrack(std::string path, AnimatedProperty property, AnimationCurve curve);
  // By property name ("localPosition.x", "localScale.y", "localRotation" or "localEulerAngles.z",
  // "color.a", "active"); an unknown name logs a warning and adds nothing.
  bool AddTrack(std::string path, std::string_view property, AnimationCurve curve);
  const std::vector<AnimationTrack>& tracks() const { return tracks_; }

  static std::optional<AnimatedProperty> ParseProperty(std::string_view name);
  static const char* PropertyName(AnimatedProperty property);

 private:
  float length_ = 0;
  std::vector<AnimationTrack> tracks_;
};

}  // namespace engine
