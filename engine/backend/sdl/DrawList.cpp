#include "engine/backend/sdl/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// One axis of a copy: texels [s0, s0 + sn) over [d0, d0 + dn), mirrored or not, trimmed to the whole
// texels that reach [0, limit), placed where the full copy puts them. False: nothing of it shows.
bool TrimAxis(int& s0, int& sn, float& d0, float& dn, bool mirrored, int limit) {
  const float lo = std::max(0.0f, d0), hi = std::min(float(limit), d0 + dn);
  if (hi <= lo) return false;
  if (lo <= d0 && hi >= d0 + dn) return true;
  const float per = dn / float(sn);  // output pixels per texel
  float a = (lo - d0) / per, b = (hi - d0) / per;  // the visible part, in texels from the first
  if (mirrored) {
    std::swap(a, b);
    a = float(sn) - a;
    b = float(sn) - b;
  }
  const int first = std::clamp(int(std::floor(a)), 0, sn - 1);
  const int last = std::clamp(int(std::ceil(b)), first + 1, sn);
  d0 = mirrored ? d0 + float(sn - last) * per : d0 + float(first) * per;
  s0 += first;
  sn = last - first;
  dn = float(sn) * per;
  return true;
}
}  // namespace

void DrawList::Begin(int width, int height, SDL_Color background, int64_t texturesDestroyed) {
  width_ = width;
  height_ = height;
  background_ = background;
  texturesDestroyed_ = texturesDestroyed;
  commands_.clear();
  vertices_.clear();
  indices_.clear();
}

void DrawList::Tint(Command& c, SDL_Color color) {
  c.r = color.r;
  c.g = color.g;
  c.b = color.b;
  c.a = color.a;
}

void DrawList::Clip(const SDL_Rect* rect) {
  Command c;
  c.kind = rect ? Kind::Clip : Kind::NoClip;
  if (rect) c.x = rect->x, c.y = rect->y, c.w = rect->w, c.h = rect->h;
  commands_.push_back(c);
}

void DrawList::Copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, int flip, SDL_Color tint,
                    SDL_BlendMode blend) {
  SDL_Rect part;
  SDL_FRect to = dst;
  if (src && src->w > 0 && src->h > 0 && dst.w > 0 && dst.h > 0) {
    // A stretched copy reaching past the output (a picture blown up behind the board) keeps only
    // what shows: the software renderer scales the whole of it into a scratch surface first, which
    // for a picture many screens large costs more than the rest of the frame.
    part = *src;
    if (!TrimAxis(part.x, part.w, to.x, to.w, flip & SDL_FLIP_HORIZONTAL, width_) ||
        !TrimAxis(part.y, part.h, to.y, to.h, flip & SDL_FLIP_VERTICAL, height_))
      return;
    src = &part;
  }
  Command c;
  c.kind = src ? Kind::Copy : Kind::CopyAll;
  c.texture = texture;
  c.blend = int(blend);
  c.flip = flip;
  Tint(c, tint);
  if (src) c.x = src->x, c.y = src->y, c.w = src->w, c.h = src->h;
  c.dx = to.x, c.dy = to.y, c.dw = to.w, c.dh = to.h;
  commands_.push_back(c);
}

void DrawList::Geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                        int indexCount, SDL_Color tint, SDL_BlendMode blend) {
  Command c;
  c.kind = Kind::Geometry;
  c.texture = texture;
  c.blend = int(blend);
  Tint(c, tint);
  c.firstVertex = int(vertices_.size());
  c.vertices = vertexCount;
  c.firstIndex = int(indices_.size());
  c.indices = indexCount;
  vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
  indices_.insert(indices_.end(), indices, indices + indexCount);
  commands_.push_back(c);
}

void DrawList::FillRect(const SDL_FRect& rect, SDL_Color color) {
  Command c;
  c.kind = Kind::Fill;
  Tint(c, color);
  c.dx = rect.x, c.dy = rect.y, c.dw = rect.w, c.dh = rect.h;
  commands_.push_back(c);
}

void DrawList::OutlineRect(const SDL_FRect& rect, SDL_Color color) {
  Command c;
  c.kind = Kind::Outline;
  Tint(c, color);
  c.dx = rect.x, c.dy = rect.y, c.dw = rect.w, c.dh = rect.h;
  commands_.push_back(c);
}

bool DrawList::SameAs(const DrawList& o) const {
  static_assert(sizeof(SDL_Vertex) == 20, "vertices are compared byte for byte");
  return width_ == o.width_ && height_ == o.height_ && background_.r == o.background_.r &&
         background_.g == o.background_.g && background_.b == o.background_.b && texturesDestroyed_ >= 0 &&
         texturesDestroyed_ == o.texturesDestroyed_ && commands_ == o.commands_ && indices_ == o.indices_ &&
         vertices_.size() == o.vertices_.size() &&
         (vertices_.empty() ||
          std::memcmp(vertices_.data(), o.vertices_.data(), vertices_.size() * sizeof(SDL_Vertex)) == 0);
}

void DrawList::Play(SDL_Renderer* renderer) const {
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, background_.r, background_.g, background_.b, 255);
  SDL_RenderClear(renderer);
  for (const Command& c : commands_) {
    if (c.texture) {
      SDL_SetTextureBlendMode(c.texture, SDL_BlendMode(c.blend));
      SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(c.texture, c.a);
    }
    const SDL_Rect rect{c.x, c.y, c.w, c.h};
    const SDL_FRect dst{c.dx, c.dy, c.dw, c.dh};
    switch (c.kind) {
      case Kind::Clip:
        SDL_RenderSetClipRect(renderer, &rect);
        break;
      case Kind::NoClip:
        SDL_RenderSetClipRect(renderer, nullptr);
        break;
      case Kind::Copy:
      case Kind::CopyAll:
        SDL_RenderCopyExF(renderer, c.texture, c.kind == Kind::Copy ? &rect : nullptr, &dst, 0, nullptr,
                          SDL_RendererFlip(c.flip));
        break;
      case Kind::Geometry:
        SDL_RenderGeometry(renderer, c.texture, vertices_.data() + c.firstVertex, c.vertices,
                           indices_.data() + c.firstIndex, c.indices);
        break;
      case Kind::Fill:
      case Kind::Outline:
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        if (c.kind == Kind::Fill)
          SDL_RenderFillRectF(renderer, &dst);
        else
          SDL_RenderDrawRectF(renderer, &dst);
        break;
    }
  }
}

}  // namespace engine
