#pragma once
// The pictures of sprites as textures of one renderer. Each sprite's SVG is rasterised through
// SDL2_image when it is first drawn at a size, and kept. A picture that keeps its size is rasterised at
// exactly that size, so it is copied pixel for pixel; one that keeps changing size (an animation) is
// rasterised at sizes rounded up to steps of a sixteenth of an octave instead, so it is rasterised a
// few times rather than every frame and is never drawn more than about 4% smaller than its raster. A
// sprite whose file is missing or cannot be read gets one log line naming it and is drawn as a
// stand-in shape from then on.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/Sprite.h"

namespace engine {

class SpriteCache {
 public:
  struct Picture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // texture pixels
    float scale = 1;            // texture pixels per sprite pixel
    bool standIn = false;
    bool opaque = false;  // no pixel lets anything behind show
  };

  explicit SpriteCache(SDL_Renderer* renderer);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The sprite at about `scale` texture pixels per sprite pixel (at least that many). Never empty:
  // a sprite that cannot be drawn gives the stand-in.
  Picture Get(const Sprite& sprite, float scale);
  // A white texture for plain coloured shapes.
  SDL_Texture* white();
  // Drops pictures that were not drawn for a while.
  void EndFrame();

  // The raster scale used for a wanted scale: the next step up.
  static float StepScale(float scale);
  static constexpr int kMaxRasterSide = 4096;

  int rasterCount() const { return int(entries_.size()); }
  int64_t rasterisations() const { return rasterisations_; }

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    float scale = 1;
    bool opaque = false;
    int64_t lastUsed = 0;
  };
  // How often a file was wanted at a new size lately: a file that keeps changing size is animating.
  struct Sizing {
    int64_t windowStart = 0;
    int newSizes = 0;
    int64_t steppedUntil = -1;
  };
  Picture StandIn();
  const std::string* SvgBytes(const Sprite& sprite);

  SDL_Renderer* renderer_;
  std::map<std::tuple<std::string, int, int>, Entry> entries_;  // (file, width, height)
  std::unordered_map<std::string, Sizing> sizing_;
  std::unordered_map<std::string, std::unique_ptr<std::string>> files_;
  std::set<std::string> broken_;
  SDL_Texture* standIn_ = nullptr;
  SDL_Texture* white_ = nullptr;
  int64_t frame_ = 0;
  int64_t rasterisations_ = 0;
};

}  // namespace engine
