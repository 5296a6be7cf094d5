#pragma once
// Ready-made looks of textures for renderers that draw on the processor. SDL's software renderer
// copies a texture fast only when it copies it as it is: a tinted copy, a stretched one or a
// mirrored one goes through slow per-pixel paths (a stretch even through a scratch picture made and
// freed for every copy). A look drawn the same way frame after frame (a label's colour, a panel's
// stretched middle, a ball under a popup's shade) is made once here and then copied as it is.
//
// A look maps each texel's colour c to c * mod / 255 + add (alpha untouched): a tint is a `mod`,
// and a translucent shade laid over everything drawn before it is folded into those draws as
// `mod` = 1 - its alpha and `add` = its colour times its alpha, which blends to the same picture
// because alpha blending commutes with such a map.
//
// Textures are told apart by address: whoever destroys textures calls Clear() before an address
// can be reused.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>

namespace engine {

class TextureVariants {
 public:
  struct Look {
    uint8_t mr = 255, mg = 255, mb = 255;  // colour multiplied, per channel (255: as it is)
    uint8_t ar = 0, ag = 0, ab = 0;        // colour then added
    bool plain() const { return mr == 255 && mg == 255 && mb == 255 && ar == 0 && ag == 0 && ab == 0; }
    bool operator==(const Look&) const = default;
  };

  explicit TextureVariants(SDL_Renderer* renderer);
  ~TextureVariants();
  TextureVariants(const TextureVariants&) = delete;
  TextureVariants& operator=(const TextureVariants&) = delete;

  // Whether this renderer gains anything from variants (it draws on the processor and can draw into
  // textures).
  bool enabled() const { return enabled_; }

  // A texture holding `src` of `texture` (null: all of it) at `w` x `h` pixels, mirrored by `flip`,
  // through `look`, to be copied whole to a `w` x `h` rectangle without a flip. Null: none is ready
  // (it is made once the same variant is asked for in two frames running, so a look that changes
  // every frame, a tint fading or a picture growing, never makes one), and the caller draws the
  // original.
  // `opaque` (if given) tells whether every texel of the variant is opaque, so it can be copied
  // without blending.
  SDL_Texture* Get(SDL_Texture* texture, const SDL_Rect* src, int w, int h, int flip, Look look,
                   bool* opaque = nullptr);
  // Call around every frame drawn: variants not asked for in a while are freed.
  void BeginFrame();
  void EndFrame();
  // Frees every variant (textures they were made from may be gone), or those of one texture (it is
  // about to change or go).
  void Clear();
  void Forget(SDL_Texture* texture);

  int count() const { return int(variants_.size()); }
  int64_t pixels() const { return pixels_; }
  // All variants together stay under this many pixels; past it, originals are drawn.
  static constexpr int64_t kMaxPixels = int64_t(24) << 20;
  // Frames a variant is kept without being drawn: long enough for a popup opened again soon, or a
  // screen come back to, to find its variants.
  static constexpr int64_t kIdleFrames = 600;

 private:
  struct Key {
    SDL_Texture* texture;
    int x, y, sw, sh, w, h, flip;
    Look look;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    SDL_Texture* made = nullptr;  // null: asked for once, not made yet
    int64_t lastAsked = -1;
    bool opaque = false;
  };
  SDL_Texture* Make(const Key& key, bool* opaque);

  SDL_Renderer* renderer_;
  bool enabled_ = false;
  std::unordered_map<Key, Entry, KeyHash> variants_;
  int64_t frame_ = 0;
  int64_t pixels_ = 0;
  uint64_t frameStart_ = 0;
};

}  // namespace engine
