#pragma once
// The pictures of sprites as textures of one renderer. Each sprite's SVG is rasterised through
// SDL2_image when it is first drawn at a size, and kept. A picture that keeps its size is rasterised at
// exactly that size, so it is copied pixel for pixel; one that keeps changing size (an animation) is
// rasterised at sizes rounded up to steps of a sixteenth of an octave instead, so it is rasterised a
// few times rather than every frame and is never drawn more than about 4% smaller than its raster. A
// sprite whose file is missing or cannot be read gets one log line naming it and is drawn as a
// stand-in shape from then on.
//
// A picture is made at once where it is wanted (pictures written to files must be whole), or, for a
// window, in the background: the frame thread only hands the SVG to the rasteriser's workers and
// turns finished pictures into textures, so no frame waits for a large one. Meanwhile the sprite is
// drawn from the nearest size of it already made (a window being resized) or not at all, which
// leaves the camera's flat background colour. Either way, pictures can come from the disk cache.
//
// A large picture is kept as bands of rows, each its own texture, so that making its textures can be
// spread over frames: a frame makes bands for a few milliseconds (at least one band), and a picture is
// shown once all its bands are in.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/Sprite.h"
#include "engine/backend/sdl/SvgRasterizer.h"

namespace engine {

class RasterDiskCache;

class SpriteCache {
 public:
  // A band of whole rows of a picture.
  struct Tile {
    SDL_Texture* texture = nullptr;
    int y = 0, height = 0;  // its rows
  };
  struct Picture {
    SDL_Texture* texture = nullptr;  // the first band (the whole picture, for one); null: nothing to draw yet
    int width = 0, height = 0;       // picture pixels
    float scale = 1;                 // picture pixels per sprite pixel
    bool standIn = false;
    bool opaque = false;                       // no pixel lets anything behind show
    const std::vector<Tile>* tiles = nullptr;  // every band, top first; null: `texture` is all of it
  };
  struct Options {
    bool background = false;          // rasterise on worker threads
    RasterDiskCache* disk = nullptr;  // pictures kept between runs (outlives the cache)
    int threads = 0;                  // background workers; 0: SvgRasterizer::DefaultThreads()
  };

  explicit SpriteCache(SDL_Renderer* renderer) : SpriteCache(renderer, Options{}) {}
  SpriteCache(SDL_Renderer* renderer, const Options& options);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The sprite at about `scale` texture pixels per sprite pixel (at least that many). A sprite that
  // cannot be drawn gives the stand-in; one still being made in the background gives another size of
  // it or no texture.
  Picture Get(const Sprite& sprite, float scale);
  // A white texture for plain coloured shapes.
  SDL_Texture* white();
  // Turns pictures finished in the background into textures; called before a frame is drawn.
  void BeginFrame();
  // Drops pictures that were not drawn for a while, and background work for sizes no longer drawn.
  void EndFrame();

  // The raster scale used for a wanted scale: the next step up.
  static float StepScale(float scale);
  static constexpr int kMaxRasterSide = 4096;
  static constexpr int64_t kTilePixels = 128 * 1024;
  // How long a frame may spend making textures of finished pictures.
  static constexpr std::chrono::microseconds kUploadPerFrame{3000};

  int rasterCount() const { return int(entries_.size()); }
  // SVGs rasterised (not counting pictures read from the disk cache).
  int64_t rasterisations() const { return rasterisations_; }
  // Textures made from pictures, however they were made.
  int64_t texturesMade() const { return texturesMade_; }
  // Pictures asked for and not yet made into textures.
  int pending() const { return int(pending_.size()); }
  // The longest a frame spent making textures from finished pictures, and in all rasterising done on
  // the frame thread, in seconds.
  double worstFrameSeconds() const { return worstFrameSeconds_; }
  void ResetWorstFrame() { worstFrameSeconds_ = 0; }
  // Textures let go so far (an address may since name another texture).
  int64_t texturesDestroyed() const { return texturesDestroyed_; }

 private:
  using Key = std::tuple<std::string, int, int>;  // (file, width, height)
  struct Entry {
    std::vector<Tile> tiles;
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
  std::shared_ptr<const std::string> SvgBytes(const Sprite& sprite);
  // Why the file cannot be a picture, or empty when it may be one.
  static std::string ProblemOf(const std::string* bytes);
  void Broken(const std::string& name, const std::string& file, const std::string& problem);
  struct Upload;
  // Makes bands of textures of a finished picture: the first one whatever it costs when `first`, the
  // others until `until`. Once the last band is in, the picture is shown (or its file marked broken)
  // and the upload is no longer active.
  void TakeIn(Upload& upload, std::chrono::steady_clock::time_point until, bool first);
  void DropUpload(Upload& upload);
  Picture FallbackFor(const std::string& file, int height);
  static Picture Of(const Entry& e) {
    return {e.tiles.front().texture, e.width, e.height, e.scale, false, e.opaque, &e.tiles};
  }

  SDL_Renderer* renderer_;
  RasterDiskCache* disk_;
  Uint32 format_;
  std::unique_ptr<SvgRasterizer> rasterizer_;
  std::map<Key, Entry> entries_;
  std::map<Key, int64_t> pending_;  // background work → the last frame it was wanted
  struct FileInfo {
    std::string sprite;  // a sprite drawn from it, for log lines
    float pixelHeight = 1;
  };
  std::unordered_map<std::string, FileInfo> fileInfo_;
  std::vector<SvgRasterizer::Result> ready_;  // finished, not yet made into textures
  struct Upload {
    SvgRasterizer::Result result;  // its surface is freed once taken in
    std::vector<Tile> tiles;       // made so far
    int row = 0;                   // the next row to take in
    bool active = false;
  } upload_;
  std::unordered_map<std::string, Sizing> sizing_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;
  std::set<std::string> broken_;
  SDL_Texture* standIn_ = nullptr;
  SDL_Texture* white_ = nullptr;
  int64_t frame_ = 0;
  int64_t rasterisations_ = 0;
  int64_t texturesMade_ = 0;
  int64_t texturesDestroyed_ = 0;
  double frameSeconds_ = 0;  // spent this frame
  double worstFrameSeconds_ = 0;
};

}  // namespace engine
