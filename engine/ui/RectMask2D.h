#pragma once
// Clips the UI below it to its own rectangle: graphics outside it are neither drawn nor hit. Scroll
// views use it on their viewport so content scrolled out of view cannot be pressed.
#include <optional>

#include "engine/Component.h"
#include "engine/Rect.h"

namespace engine {

class GameObject;

class RectMask2D : public ComponentT<RectMask2D> {
 public:
  // The screen rectangle left visible by the enabled masks at and above an object (their
  // intersection; empty width or height when they do not overlap), or nothing when none applies.
  static std::optional<Rect> ClipFor(const GameObject* go);

  std::string TypeName() const override { return "RectMask2D"; }
};

}  // namespace engine
