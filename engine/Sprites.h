#pragma once
// The registry of sprites by name. Scenes and skins look pictures up here; the art manifest fills it
// at start-up. Renderers hold shared handles, so replacing or clearing an entry never leaves one
// dangling (a renderer keeps the picture it was given).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Sprite.h"

namespace engine {

class Sprites {
 public:
  // Adds or replaces the sprite of that name. A sprite with no name or a broken geometry (see
  // Sprite::Problem) is refused with a warning and nothing is returned.
  static std::shared_ptr<const Sprite> Register(Sprite sprite);
  // The sprite of that name, or nothing (no log line: callers say what they were looking for).
  static std::shared_ptr<const Sprite> Find(std::string_view name);
  static bool Has(std::string_view name) { return Find(name) != nullptr; }
  static std::vector<std::string> Names();  // sorted
  static int Count();
  static void Clear();

  // Reads the art manifest: {"sprites": [{"name", "file", "pixelsPerUnit" and/or "worldSize" [w, h],
  // "pivot" [x, y], "border" [l, b, r, t]}, ...]}. With both pixelsPerUnit and worldSize the pixel size
  // is their product; with one of them the other comes from the SVG's own width and height. An entry
  // that cannot be used gets a warning naming it and is skipped; the others still load. A file that
  // cannot be read or is not a manifest gets an error and changes nothing. True when the file was
  // read, however many entries were usable.
  static bool LoadManifest(const std::filesystem::path& file);
};

}  // namespace engine
