#include "engine/backend/sdl/DrawList.h"

#include "engine/backend/sdl/TextureVariants.h"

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

namespace {
using Look = TextureVariants::Look;

uint8_t Mul(uint8_t a, uint8_t b) { return uint8_t((int(a) * int(b) + 127) / 255); }
SDL_Color Mapped(SDL_Color c, const Look& look) {
  auto one = [](uint8_t v, uint8_t m, uint8_t add) { return uint8_t(std::min(255, Mul(v, m) + int(add))); };
  return {one(c.r, look.mr, look.ar), one(c.g, look.mg, look.ag), one(c.b, look.mb, look.ab), c.a};
}
// The look of a tint `c` seen through `shade` (the shade applied after the tint).
Look Through(uint8_t r, uint8_t g, uint8_t b, const Look& shade) {
  return {Mul(r, shade.mr), Mul(g, shade.mg), Mul(b, shade.mb), shade.ar, shade.ag, shade.ab};
}
bool Whole(float v) { return std::fabs(v - std::round(v)) < 1e-3f; }
}  // namespace

bool DrawList::Covers(const Command& c) const {
  return c.dx <= 0 && c.dy <= 0 && c.dx + c.dw >= float(width_) && c.dy + c.dh >= float(height_);
}

void DrawList::Play(SDL_Renderer* renderer, TextureVariants* variants) const {
  if (variants && !variants->enabled()) variants = nullptr;
  // What an opaque cover (a screen-sized fill or plain copy) hides is not drawn at all; and the last
  // translucent screen-sized fill (a popup's shade) is folded into what it covers, when everything
  // beneath it can take it, so the screen is not blended over once more.
  size_t first = 0, shade = commands_.size();
  bool clipped = false;
  for (size_t i = 0; i < commands_.size(); ++i) {
    const Command& c = commands_[i];
    if (c.kind == Kind::Clip) clipped = true;
    if (c.kind == Kind::NoClip) clipped = false;
    if (clipped || !Covers(c)) continue;
    const bool plainCopy = (c.kind == Kind::Copy || c.kind == Kind::CopyAll) && c.blend == SDL_BLENDMODE_NONE;
    if (c.a == 255 && (c.kind == Kind::Fill || plainCopy)) first = i, shade = commands_.size();
    else if (c.kind == Kind::Fill && c.a > 0) shade = i;
  }

  Look folded;  // the shade's look, once it is folded
  bool fold = false;
  std::vector<SDL_Texture*> foldedTextures;  // per command beneath the shade: its variant
  std::vector<char> foldedOpaque;            // and whether that has no texel to see through
  std::vector<SDL_Vertex> foldedVertices;
  // Draws commands [from, to), those beneath a folded shade through it.
  auto play = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const Command& c = commands_[i];
      if (fold && i == shade) continue;
      const bool beneath = fold && i < shade;
      SDL_Texture* texture = c.texture;
      SDL_Color tint{c.r, c.g, c.b, c.a};
      const SDL_Rect rect{c.x, c.y, c.w, c.h};
      const SDL_FRect dst{c.dx, c.dy, c.dw, c.dh};
      int flip = c.flip;
      int blend = c.blend;
      bool whole = c.kind == Kind::CopyAll;  // the texture is drawn whole
      if (beneath && texture) {
        texture = foldedTextures[i];
        if (foldedOpaque[i] && c.a == 255 && c.kind != Kind::Geometry) blend = SDL_BLENDMODE_NONE;
        tint = {255, 255, 255, c.a};
        whole = true;
        flip = SDL_FLIP_NONE;
      } else if ((c.kind == Kind::Copy || c.kind == Kind::CopyAll) && variants && Whole(c.dw) && Whole(c.dh)) {
        // A tinted, stretched or mirrored copy: its variant, if one is ready, is copied as it is.
        int sw = c.w, sh = c.h;
        if (c.kind == Kind::CopyAll) SDL_QueryTexture(c.texture, nullptr, nullptr, &sw, &sh);
        const int w = int(std::round(c.dw)), h = int(std::round(c.dh));
        const Look look{c.r, c.g, c.b};
        bool opaque = false;
        if (!look.plain() || w != sw || h != sh || c.flip != SDL_FLIP_NONE)
          if (SDL_Texture* v =
                  variants->Get(c.texture, c.kind == Kind::Copy ? &rect : nullptr, w, h, c.flip, look, &opaque)) {
            texture = v;
            if (opaque && c.a == 255) blend = SDL_BLENDMODE_NONE;
            tint = {255, 255, 255, c.a};
            whole = true;
            flip = SDL_FLIP_NONE;
          }
      }
      if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BlendMode(blend));
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
      }
      switch (c.kind) {
        case Kind::Clip:
          SDL_RenderSetClipRect(renderer, &rect);
          break;
        case Kind::NoClip:
          SDL_RenderSetClipRect(renderer, nullptr);
          break;
        case Kind::Copy:
        case Kind::CopyAll:
          if (flip == SDL_FLIP_NONE)
            SDL_RenderCopyF(renderer, texture, whole ? nullptr : &rect, &dst);
          else
            SDL_RenderCopyExF(renderer, texture, whole ? nullptr : &rect, &dst, 0, nullptr, SDL_RendererFlip(flip));
          break;
        case Kind::Geometry:
          SDL_RenderGeometry(renderer, texture, (beneath ? foldedVertices : vertices_).data() + c.firstVertex,
                             c.vertices, indices_.data() + c.firstIndex, c.indices);
          break;
        case Kind::Fill:
        case Kind::Outline: {
          const SDL_Color color = beneath ? Mapped(tint, folded) : tint;
          SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
          if (c.kind == Kind::Fill)
            SDL_RenderFillRectF(renderer, &dst);
          else
            SDL_RenderDrawRectF(renderer, &dst);
          break;
        }
      }
    }
  };
  auto clear = [&](SDL_Color bg) {
    SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(renderer);
  };

  SDL_RenderSetClipRect(renderer, nullptr);
  if (variants && shade < commands_.size()) {
    const Command& s = commands_[shade];
    const uint8_t k = uint8_t(255 - s.a);
    const Look look{k, k, k, Mul(s.r, s.a), Mul(s.g, s.a), Mul(s.b, s.a)};
    // Copies must land on whole pixels (their variant is made at that size); textured triangles
    // must share one colour (it goes into the variant with the tint).
    auto oneColour = [&](const Command& c) {
      const SDL_Vertex* v = vertices_.data() + c.firstVertex;
      for (int j = 1; j < c.vertices; ++j)
        if (v[j].color.r != v[0].color.r || v[j].color.g != v[0].color.g || v[j].color.b != v[0].color.b)
          return false;
      return c.vertices > 0;
    };
    bool foldable = true;
    for (size_t i = first; i < shade && foldable; ++i) {
      const Command& c = commands_[i];
      if (c.kind == Kind::Copy || c.kind == Kind::CopyAll) foldable = Whole(c.dw) && Whole(c.dh);
      if (c.kind == Kind::Geometry && c.texture) foldable = oneColour(c);
    }
    if (foldable) {
      foldedTextures.assign(shade, nullptr);
      foldedOpaque.assign(shade, false);
      foldedVertices = vertices_;
    }
    for (size_t i = first; i < shade && foldable; ++i) {
      const Command& c = commands_[i];
      if (c.kind == Kind::Copy || c.kind == Kind::CopyAll) {
        const SDL_Rect src{c.x, c.y, c.w, c.h};
        bool opaque = false;
        foldedTextures[i] = variants->Get(c.texture, c.kind == Kind::Copy ? &src : nullptr, int(std::round(c.dw)),
                                          int(std::round(c.dh)), c.flip, Through(c.r, c.g, c.b, look), &opaque);
        foldedOpaque[i] = opaque;
      } else if (c.kind == Kind::Geometry) {
        SDL_Vertex* v = foldedVertices.data() + c.firstVertex;
        if (!c.texture) {
          for (int j = 0; j < c.vertices; ++j) v[j].color = Mapped(v[j].color, look);
          continue;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
        foldedTextures[i] = variants->Get(c.texture, nullptr, tw, th, SDL_FLIP_NONE,
                                          Through(Mul(v[0].color.r, c.r), Mul(v[0].color.g, c.g),
                                                  Mul(v[0].color.b, c.b), look));
        for (int j = 0; j < c.vertices; ++j) v[j].color = {255, 255, 255, v[j].color.a};
      }
    }
    // Every variant is asked for in each frame, so that all get made; the shade folds once they are.
    for (size_t i = first; i < shade && foldable; ++i)
      if (commands_[i].texture && commands_[i].kind != Kind::Fill && commands_[i].kind != Kind::Outline)
        foldable = foldedTextures[i] != nullptr;
    fold = foldable;
    folded = look;
  }
  if (first == 0) clear(fold ? Mapped(background_, folded) : background_);
  play(first, commands_.size());
}

}  // namespace engine
