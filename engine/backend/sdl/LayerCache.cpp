/*
 * Turns a layer that repeats into a texture that can be copied. Get compares the layer with what
 * its slot saw last; on the first repeat Make replays the list into a scratch target, reads the
 * texels back, undoes the alpha multiplication and uploads them to the slot's own texture. Split
 * then records which rectangles of it are worth copying. EndFrame advances the frame count by
 * which idle slots are emptied, so it has to follow the Get calls of each frame.
 */
#include "engine/backend/sdl/LayerCache.h"

#include <algorithm>

#include "engine/backend/sdl/TextureVariants.h"

namespace engine {

namespace {
// A slot last used in frame 0 is emptied once the count reaches 601.
constexpr int64_t kIdleFrames = 600;
}  // namespace

// Free calls into the variants and SDL, so the variants and the renderer must still exist when the
// cache goes.
LayerCache::~LayerCache() {
  for (auto& s : slots_) Free(*s);
  if (scratch_) SDL_DestroyTexture(scratch_);
}

// The variants forget the texture before it is destroyed, since its address may later name another
// one. What the slot has seen is kept: Make calls this and then replays that list.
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

// A steady layer gives null in its first frame, is made in the second and reused from then on. If
// making it fails, the slot is refused and not tried again until its content changes. A change
// only marks the picture as not ready; its texture stays until Make or EndFrame frees it.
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

// Changes the render target and blend mode on the way and puts both back, on failure too. A
// picture that fails halfway is freed, so ready implies a complete one.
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
    // The scratch texture is shared by all slots and PlayOver does not clear, so the previous
    // layer has to be wiped to transparent first.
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
          // Colour 200 at alpha 128 was stored as about 100; (100 * 255 + 64) / 128 gives 199. The
          // cap at 255 catches rounding that would spill into the next channel.
          auto un = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
          t = a << 24 | un(t >> 16 & 255) << 16 | un(t >> 8 & 255) << 8 | un(t & 255);
        }
      }
      ok = SDL_UpdateTexture(s.picture.texture, &box, texels.data(), box.w * 4) == 0;
      Split(box, texels, s.picture);
    }
    SDL_SetRenderTarget(renderer_, output);
  }
  SDL_SetRenderDrawBlendMode(renderer_, drawBlend);
  if (!ok) {
    Free(s);
    return false;
  }
  s.ready = true;
  return true;
}

// Appends to the picture, so several boxes add up; boxes and opaque stay parallel, one entry each
// per piece.
void LayerCache::Split(const SDL_Rect& box, const std::vector<Uint32>& texels, Picture& picture) {
  // Tiles of a box, each clear, opaque or in between; runs of one kind along a row of tiles, and
  // the same run in the rows below, make one rectangle. Clear ones are left out.
  constexpr int kTile = 16;
  // Rounded up: a box 40 wide has 3 columns, the last only 8 texels wide.
  const int columns = (box.w + kTile - 1) / kTile, rows = (box.h + kTile - 1) / kTile;
  enum Kind : char { kClear, kMixed, kOpaque };
  auto kindOf = [&](int tx, int ty) {
    bool clear = true, opaque = true;
    for (int y = ty * kTile; y < std::min(box.h, (ty + 1) * kTile); ++y)
      for (int x = tx * kTile; x < std::min(box.w, (tx + 1) * kTile); ++x) {
        const Uint32 a = texels[size_t(y) * size_t(box.w) + size_t(x)] >> 24;
        clear = clear && a == 0;
        opaque = opaque && a == 255;
      }
    return clear ? kClear : opaque ? kOpaque : kMixed;
  };
  struct Run {
    int x0, x1, y0;  // in tiles: columns [x0, x1), from row y0 down to the row before this one
    char kind;
  };
  std::vector<Run> open;
  auto close = [&](const Run& r, int y1) {
    // The far edges are held to the box, as its last tiles may be partial. A run over columns 0 to
    // 2 from row 0, closed at row 2, becomes 32 x 32.
    SDL_Rect piece{box.x + r.x0 * kTile, box.y + r.y0 * kTile, 0, 0};
    piece.w = std::min(box.x + box.w, box.x + r.x1 * kTile) - piece.x;
    piece.h = std::min(box.y + box.h, box.y + y1 * kTile) - piece.y;
    picture.boxes.push_back(piece);
    picture.opaque.push_back(r.kind == kOpaque);
  };
  // One pass beyond the last row finds no runs, which closes all that are still open.
  for (int ty = 0; ty <= rows; ++ty) {
    std::vector<Run> row;
    for (int tx = 0; ty < rows && tx < columns;) {
      const char kind = kindOf(tx, ty);
      int end = tx + 1;
      while (end < columns && kindOf(end, ty) == kind) ++end;
      if (kind != kClear) row.push_back({tx, end, ty, kind});
      tx = end;
    }
    std::vector<Run> still;
    for (const Run& r : open) {
      auto same = std::find_if(row.begin(), row.end(),
                               [&](const Run& n) { return n.x0 == r.x0 && n.x1 == r.x1 && n.kind == r.kind; });
      if (same != row.end()) {
        // The run keeps its first row, so it grows downwards; its match is taken out of the row so
        // that it does not open a second one.
        still.push_back(r);
        row.erase(same);
      } else {
        close(r, ty);
      }
    }
    still.insert(still.end(), row.begin(), row.end());
    open = std::move(still);
  }
}

// Emptied slots stay in the list, because layers are found by their index.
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
