/*
 * Works out a sprite's geometry in world units from its pixel data and tells whether that data is
 * usable.
 */
#include "engine/Sprite.h"

#include <cmath>

namespace engine {

namespace {
bool Finite(Vector2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
}  // namespace

Rect Sprite::localRect() const {
  // A 200 x 100 picture at 100 pixels per unit with a centred pivot gives {-1, -0.5, 2, 1}.
  Vector2 s = worldSize();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

SpriteBorder Sprite::worldBorder() const {
  return {border.left / pixelsPerUnit, border.bottom / pixelsPerUnit, border.right / pixelsPerUnit,
          border.top / pixelsPerUnit};
}

// Reports the first problem found. localRect and worldBorder divide by pixelsPerUnit unchecked, so
// run this first on new data.
std::string Sprite::Problem() const {
  if (name.empty()) return "it has no name";
  if (!Finite(pixelSize) || pixelSize.x <= 0 || pixelSize.y <= 0) return "its size is not positive";
  if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0) return "its pixels per unit are not positive";
  if (!Finite(pivot)) return "its pivot is not a number";
  const float b[4] = {border.left, border.bottom, border.right, border.top};
  for (float v : b)
    if (!std::isfinite(v) || v < 0) return "a border is negative";
  if (border.left + border.right > pixelSize.x || border.bottom + border.top > pixelSize.y)
    return "its borders are wider than the picture";
  return {};
}

}  // namespace engine
