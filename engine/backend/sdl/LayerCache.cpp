#include "engine/backend/sdl/LayerCache.h"

#include <algorithm>

#include "engine/backend/sdl/TextureVariants.h"

namespace engine {

namespace {
constexpr int64_t kIdleFrames = 600;
}  // namespace

LayerCache::~LayerCache() {
  for (auto& s : slots_) Free(*s);
  if (scratch_) SDL_DestroyTexture(scratch_);
}

void LayerCache::Free(Slot& s) {
  if (s.picture.texture) {
    if (variants_) variants_->Forget(s.picture.texture);
    SDL_DestroyTexture(s.picture.texture);
  }
  s.picture = {};
  s.ready = false;
}

int LayerCache::pictures() const {
  return int(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->ready; }));
}

const LayerCache::Picture* LayerCache::Get(int slot, const DrawList& layer) {
  if (slot < 0) return nullptr;
  while (int(slots_.size()) <= slot) slots_.push_back(std::make_unique<Slot>());
  Slot& s = *slots_[size_t(slot)];
  s.lastUsed = frame_;
  if (s.known && layer.SameAs(s.seen)) {
    if (s.ready) return &s.picture;
    if (s.refused) return nullptr;
    if (Make(s)) return &s.picture;
    s.refused = true;
    return nullptr;
  }
  s.seen = layer;
  s.known = true;
  s.refused = false;
  s.ready = false;
  return nullptr;
}

bool LayerCache::Make(Slot& s) {
  std::vector<SDL_Rect> boxes = s.seen.Boxes();
  int w = 0, h = 0;
  if (boxes.empty() || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  if (scratch_ && (scratchW_ != w || scratchH_ != h)) {
    SDL_DestroyTexture(scratch_);
    scratch_ = nullptr;
  }
  if (!scratch_) {
    scratch_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!scratch_) return false;
    scratchW_ = w, scratchH_ = h;
  }
  Free(s);
  s.picture.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!s.picture.texture) return false;
  SDL_SetTextureBlendMode(s.picture.texture, SDL_BLENDMODE_BLEND);

  SDL_Texture* output = SDL_GetRenderTarget(renderer_);
  SDL_BlendMode drawBlend = SDL_BLENDMODE_BLEND;
  SDL_GetRenderDrawBlendMode(renderer_, &drawBlend);
  bool ok = SDL_SetRenderTarget(renderer_, scratch_) == 0;
  std::vector<Uint32> texels;
  if (ok) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    s.seen.PlayOver(renderer_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderFlush(renderer_);
    for (const SDL_Rect& box : boxes) {
      texels.resize(size_t(box.w) * size_t(box.h));
      ok = ok && SDL_RenderReadPixels(renderer_, &box, SDL_PIXELFORMAT_ARGB8888, texels.data(), box.w * 4) == 0;
      if (!ok) break;
      // Drawn over clear texels, each colour came out multiplied by its alpha: divide it back out.
      for (Uint32& t : texels) {
        const Uint32 a = t >> 24;
        if (a == 0) {
          t = 0;
        } else if (a < 255) {
          auto un = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
          t = a << 24 | un(t >> 16 & 255) << 16 | un(t >> 8 & 255) << 8 | un(t & 255);
        }
      }
      ok = SDL_UpdateTexture(s.picture.texture, &box, texels.data(), box.w * 4) == 0;
    }
    SDL_SetRenderTarget(renderer_, output);
  }
  SDL_SetRenderDrawBlendMode(renderer_, drawBlend);
  if (!ok) {
    Free(s);
    return false;
  }
  s.picture.boxes = std::move(boxes);
  s.ready = true;
  return true;
}

void LayerCache::EndFrame() {
  ++frame_;
  for (auto& s : slots_)
    if (s->known && frame_ - s->lastUsed > kIdleFrames) {
      Free(*s);
      s->seen = DrawList();
      s->known = false;
    }
}

}  // namespace engine
