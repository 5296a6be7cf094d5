/*
 * Keeps a table from a texture, source rectangle, size, flip and look to a texture already drawn
 * that way. Get stamps each request with the frame counter, and has Make draw a variant once its
 * key was also asked for in the previous frame, if the pixel total and the frame's time budget
 * allow. BeginFrame restarts that budget; EndFrame advances the counter and sweeps out idle
 * entries. pixels_ counts the made textures alone, so each path that destroys one adjusts it.
 */
#include "engine/backend/sdl/TextureVariants.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace engine {

namespace {
// How long a frame may spend making variants: a popup settling asks for many at once (the board
// beneath it under the shade), and they are spread over a few frames rather than stalling one.
constexpr double kMakeBudgetSeconds = 0.003;
}  // namespace

size_t TextureVariants::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<const void*>()(k.texture);
  // Each colour packs into one int: mr 255, mg 128, mb 0 gives 255 + 128 * 256 = 33023.
  for (int v : {k.x, k.y, k.sw, k.sh, k.w, k.h, k.flip,
                int(k.look.mr) | int(k.look.mg) << 8 | int(k.look.mb) << 16,
                int(k.look.ar) | int(k.look.ag) << 8 | int(k.look.ab) << 16})
    h = h * 1000003u ^ size_t(unsigned(v));
  return h;
}

TextureVariants::TextureVariants(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info{};
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
    enabled_ = (info.flags & SDL_RENDERER_SOFTWARE) && (info.flags & SDL_RENDERER_TARGETTEXTURE);
}

// Has to run while the renderer lives: SDL_DestroyRenderer frees its textures, which would leave
// the pointers here dangling.
TextureVariants::~TextureVariants() { Clear(); }

void TextureVariants::Clear() {
  for (auto& [key, e] : variants_)
    if (e.made) SDL_DestroyTexture(e.made);
  variants_.clear();
  pixels_ = 0;
}

void TextureVariants::Forget(SDL_Texture* texture) {
  for (auto it = variants_.begin(); it != variants_.end();) {
    if (it->first.texture != texture) {
      ++it;
      continue;
    }
    if (it->second.made) {
      pixels_ -= int64_t(it->first.w) * it->first.h;
      SDL_DestroyTexture(it->second.made);
    }
    it = variants_.erase(it);
  }
}

SDL_Texture* TextureVariants::Get(SDL_Texture* texture, const SDL_Rect* src, int w, int h, int flip, Look look,
                                  bool* opaque) {
  if (opaque) *opaque = false;
  if (!enabled_ || !texture || w <= 0 || h <= 0) return nullptr;
  // A width and height of -1 stand for the whole texture; Make turns them into a null source
  // rectangle.
  Key key{texture, 0, 0, -1, -1, w, h, flip, look};
  if (src) key.x = src->x, key.y = src->y, key.sw = src->w, key.sh = src->h;
  const int64_t size = int64_t(w) * h;
  auto [it, fresh] = variants_.try_emplace(key);
  Entry& e = it->second;
  // Read before the stamp below overwrites it, or the two-frame test could not pass.
  const int64_t last = e.lastAsked;
  e.lastAsked = frame_;
  // A fresh entry's lastAsked of -1 would look like the previous frame during frame 0, so it
  // leaves here, unmade.
  if (fresh || e.made) {
    if (opaque) *opaque = e.opaque;
    return e.made;
  }
  if (last != frame_ - 1) return nullptr;  // made only when asked for in the frame before as well
  if (pixels_ + size > kMaxPixels) return nullptr;
  // Checked before the work, so one large variant may overrun the budget. A refused key was
  // stamped already and gets another chance if asked for next frame.
  if (double(SDL_GetPerformanceCounter() - frameStart_) / double(SDL_GetPerformanceFrequency()) >
      kMakeBudgetSeconds)
    return nullptr;
  e.made = Make(it->first, &e.opaque);
  if (e.made) pixels_ += size;
  if (opaque) *opaque = e.opaque;
  return e.made;
}

SDL_Texture* TextureVariants::Make(const Key& k, bool* opaque) {
  SDL_Texture* out = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, k.w, k.h);
  if (!out) return nullptr;
  // Get may be called midway through drawing a frame, so the renderer's target, blend mode and
  // colour are saved here and put back below.
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  SDL_BlendMode drawBlend = SDL_BLENDMODE_BLEND;
  SDL_GetRenderDrawBlendMode(renderer_, &drawBlend);
  Uint8 r = 0, g = 0, b = 0, a = 0;
  SDL_GetRenderDrawColor(renderer_, &r, &g, &b, &a);
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  SDL_GetTextureScaleMode(k.texture, &scale);
  bool ok = SDL_SetRenderTarget(renderer_, out) == 0;
  if (ok) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Without blending, texels replace the cleared target, alpha included.
    SDL_SetTextureBlendMode(k.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(k.texture, k.look.mr, k.look.mg, k.look.mb);
    SDL_SetTextureAlphaMod(k.texture, 255);
    const SDL_Rect src{k.x, k.y, k.sw, k.sh};
    const SDL_Rect dst{0, 0, k.w, k.h};
    ok = SDL_RenderCopyEx(renderer_, k.texture, k.sw >= 0 ? &src : nullptr, &dst, 0, nullptr,
                          SDL_RendererFlip(k.flip)) == 0;
    // With mod 128 and add 30, a channel of 200 becomes about 100, then 130.
    if (ok && (k.look.ar || k.look.ag || k.look.ab)) {
      // Additive with full alpha adds the colour to every texel and leaves its alpha alone.
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_ADD);
      SDL_SetRenderDrawColor(renderer_, k.look.ar, k.look.ag, k.look.ab, 255);
      SDL_RenderFillRect(renderer_, nullptr);
    }
    SDL_RenderFlush(renderer_);
    // A variant with no texel to see through (a panel's middle) is copied rather than blended.
    std::vector<Uint32> texels(size_t(k.w) * size_t(k.h));
    *opaque = ok && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, texels.data(), k.w * 4) == 0 &&
              std::all_of(texels.begin(), texels.end(), [](Uint32 t) { return t >> 24 == 255; });
    SDL_SetRenderTarget(renderer_, target);
  }
  SDL_SetRenderDrawBlendMode(renderer_, drawBlend);
  SDL_SetRenderDrawColor(renderer_, r, g, b, a);
  if (!ok) {
    SDL_DestroyTexture(out);
    return nullptr;
  }
  SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(out, scale);
  return out;
}

void TextureVariants::BeginFrame() { frameStart_ = SDL_GetPerformanceCounter(); }

void TextureVariants::EndFrame() {
  ++frame_;
  if (frame_ % 30 != 0) return;
  for (auto it = variants_.begin(); it != variants_.end();) {
    // An unmade entry asked for in the frame just ended is 1 frame old here and must survive to be
    // made in the next.
    if (frame_ - it->second.lastAsked > kIdleFrames || (!it->second.made && frame_ - it->second.lastAsked > 2)) {
      if (it->second.made) {
        pixels_ -= int64_t(it->first.w) * it->first.h;
        SDL_DestroyTexture(it->second.made);
      }
      it = variants_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
