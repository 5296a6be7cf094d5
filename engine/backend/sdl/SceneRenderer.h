#pragma once
// Draws the running game into one SDL renderer; the window and the headless pictures share it.
// A frame is, back to front: the main camera's background colour; the world's sprites and particle
// effects through the main camera, ordered by sorting order (equal orders keep scene order), with
// their position, rotation, scale, flips, tint and alpha, sliced sprites stretched between their
// nine-slice borders; then the UI canvases from the lowest sorting order up, scaled from their
// reference resolution: images (sliced, filled) and texts with their colour, bold and link markup.
//
// While a renderer exists, UI texts are measured with its fonts, so layout and link hit-tests agree
// with what is drawn.
#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/backend/sdl/DrawList.h"
#include "engine/backend/sdl/LayerCache.h"
#include "engine/backend/sdl/SpriteCache.h"
#include "engine/backend/sdl/TextRenderer.h"
#include "engine/backend/sdl/TextureVariants.h"

namespace engine {

class Canvas;
class Image;
class ParticleSystem;
class SpriteRenderer;
class Text;

class SceneRenderer {
 public:
  struct Stats {
    int sprites = 0;
    int particles = 0;
    int images = 0;
    int texts = 0;
  };

  explicit SceneRenderer(SDL_Renderer* renderer, const SpriteCache::Options& pictures = {});
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws the current state of the world and the UI into the renderer's whole output (not presented).
  // With `onlyIfChanged`, a frame that would be exactly the last one drawn is not drawn again, and
  // false says so (there is then nothing new to present).
  bool Draw(bool onlyIfChanged = false);
  // The next frame is drawn whatever it looks like: what was drawn last is lost (the window was
  // exposed, shown again or resized).
  void Invalidate() { invalid_ = true; }

  // Makes UI texts measure themselves with the backend's fonts.
  static void UseFontMetrics();

  SpriteCache& sprites() { return sprites_; }
  TextRenderer& texts() { return texts_; }
  TextureVariants& variants() { return variants_; }
  LayerCache& layers() { return layers_; }
  const Stats& stats() const { return stats_; }
  SDL_Renderer* renderer() const { return renderer_; }

  // A plane's affine map onto the output, as the drawing works with it.
  struct Affine;

 private:
  void DrawWorld();
  void DrawSprite(const SpriteRenderer& sr, const Affine& worldToScreen);
  void DrawParticles(const ParticleSystem& ps, const Affine& worldToScreen);
  void DrawUi();
  void DrawCanvas(Canvas& canvas, const Affine& toOutput);
  void DrawImage(const Image& image);
  void DrawText(const Text& text);
  // `snapToTexture`: a whole texture drawn within a pixel of its size is copied pixel for pixel.
  void DrawQuad(SDL_Texture* texture, int texWidth, int texHeight, SDL_FRect src, const float (&corners)[8],
                SDL_Color color, bool opaque = false, bool snapToTexture = true);
  // The `src` part of a picture (in its pixels, whichever bands hold them) onto the quad `corners`.
  void DrawPicture(const SpriteCache::Picture& picture, SDL_FRect src, const float (&corners)[8],
                   SDL_Color color, bool opaque);
  // Triangles whose texture coordinates span the whole picture.
  void DrawTriangles(const SpriteCache::Picture& picture, const std::vector<SDL_Vertex>& vertices,
                     const std::vector<int>& indices);
  void DrawSliced(const SpriteCache::Picture& picture, const float (&xs)[4], const float (&ys)[4],
                  const float (&border)[4], const Affine& m, SDL_Color color, bool center);

  SDL_Renderer* renderer_;
  DrawList list_, last_;  // this frame's drawing and the last one played
  bool invalid_ = true;
  SpriteCache sprites_;
  TextRenderer texts_;
  TextureVariants variants_;
  LayerCache layers_;
  int64_t variantsOf_ = 0;  // the count of textures destroyed when the variants were made
  Stats stats_;
  int width_ = 0, height_ = 0;  // the output's size in this frame
};

}  // namespace engine
