#pragma once
// A named picture as the game places it: its size in pixels, how many pixels make one world unit,
// its pivot and its nine-slice border. The pixels themselves are the backend's business (it reads
// `path` when it first draws the sprite); headless runs only need the geometry.
#include <filesystem>
#include <string>

#include "engine/Rect.h"
#include "engine/Vector2.h"

namespace engine {

// Nine-slice borders in pixels; only the band between them stretches when the sprite is sliced.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool empty() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

class Sprite {
 public:
  std::string name;
  std::string file;            // as written in the manifest
  std::filesystem::path path;  // the file to rasterise, resolved against the manifest's folder
  Vector2 pixelSize{100, 100};
  float pixelsPerUnit = 100;
  Vector2 pivot{0.5f, 0.5f};  // 0..1 from the left and bottom edges
  SpriteBorder border;

  // Size in world units at scale 1.
  Vector2 worldSize() const { return pixelSize / pixelsPerUnit; }
  // The sprite's rectangle in its own local space (world units, the pivot at the origin).
  Rect localRect() const;
  // Borders in world units (pixels / pixelsPerUnit).
  SpriteBorder worldBorder() const;
  // A short description of what is wrong with the geometry, or empty when it is usable.
  std::string Problem() const;
};

}  // namespace engine
