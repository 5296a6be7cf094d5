#pragma once
// The UI canvases of a frame kept as pictures while they stay the same. A canvas that draws exactly
// what it drew in the frame before (the HUD while the balls bob beneath it, a popup standing open)
// is drawn once into a picture, and from then on copied in the few boxes it covers instead of
// drawn piece by piece: a panel, its slices, its labels and icons become one copy per box.
//
// The layer is drawn into a clear texture, which leaves its colours multiplied by their alpha; they
// are divided back out, so copying the picture blends exactly as drawing its pieces did. What is
// clear in it is not copied at all, and what is opaque is copied without blending.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/sdl/DrawList.h"

namespace engine {

class TextureVariants;

class LayerCache {
 public:
  struct Picture {
    SDL_Texture* texture = nullptr;  // the output's size; only `boxes` of it are drawn
    std::vector<SDL_Rect> boxes;     // none of them clear; those `opaque` are copied without blending
    std::vector<char> opaque;
  };

  LayerCache(SDL_Renderer* renderer, TextureVariants* variants) : renderer_(renderer), variants_(variants) {}
  ~LayerCache();
  LayerCache(const LayerCache&) = delete;
  LayerCache& operator=(const LayerCache&) = delete;

  // The picture of `layer`, the `slot`-th layer of the frame, if that slot drew the same in the
  // frame before (it is made then); null otherwise, and the layer is remembered for the next frame.
  const Picture* Get(int slot, const DrawList& layer);
  // Lets go of the pictures of slots not drawn for a while; call once per frame drawn.
  void EndFrame();

  int pictures() const;

 private:
  struct Slot {
    DrawList seen;  // what the slot drew last
    bool known = false, ready = false, refused = false;
    Picture picture;
    int64_t lastUsed = 0;
  };
  bool Make(Slot& slot);
  // Cuts a box of the picture (its texels, as drawn) into the rectangles to copy: clear stretches
  // are left out and opaque ones copied without blending.
  static void Split(const SDL_Rect& box, const std::vector<Uint32>& texels, Picture& picture);
  void Free(Slot& slot);

  SDL_Renderer* renderer_;
  TextureVariants* variants_;  // told when a picture changes, so no variant of the old one is used
  std::vector<std::unique_ptr<Slot>> slots_;  // by address: a picture handed out stays put as slots are added
  SDL_Texture* scratch_ = nullptr;  // where a layer is drawn before it is divided out
  int scratchW_ = 0, scratchH_ = 0;
  int64_t frame_ = 0;
};

}  // namespace engine
