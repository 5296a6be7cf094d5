#include "engine/backend/sdl/DrawList.h"

#include "engine/backend/sdl/LayerCache.h"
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

// The rectangle is copied into the command, so the caller's may go away before Play.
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
  // Offsets are taken before the insertions and stay valid when the arrays grow, which pointers
  // would not. The indices remain relative to this call's own vertices: after a quad of 4
  // vertices, the next call gets firstVertex 4 while its indices still count from 0.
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

// A negative texture count, as in a list that was never begun, makes the result false even against
// itself. Background alpha is left out because Play clears with 255. The empty test keeps memcmp
// away from possibly null data pointers.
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

void DrawList::BeginLayer() {
  Command c;
  c.kind = Kind::Layer;
  commands_.push_back(c);
}

void DrawList::EndLayer() {
  Command c;
  c.kind = Kind::LayerEnd;
  commands_.push_back(c);
}

DrawList DrawList::Slice(size_t from, size_t to) const {
  DrawList out;
  out.width_ = width_;
  out.height_ = height_;
  out.background_ = background_;
  out.texturesDestroyed_ = texturesDestroyed_;
  for (size_t i = from; i < to && i < commands_.size(); ++i) {
    Command c = commands_[i];
    if (c.kind == Kind::Geometry) {
      const int v = int(out.vertices_.size()), k = int(out.indices_.size());
      out.vertices_.insert(out.vertices_.end(), vertices_.begin() + c.firstVertex,
                           vertices_.begin() + c.firstVertex + c.vertices);
      out.indices_.insert(out.indices_.end(), indices_.begin() + c.firstIndex,
                          indices_.begin() + c.firstIndex + c.indices);
      c.firstVertex = v;
      c.firstIndex = k;
    }
    out.commands_.push_back(c);
  }
  return out;
}

std::vector<SDL_Rect> DrawList::Boxes() const {
  // The rectangles the commands draw in, each cut to the output and its clip, gathered into boxes
  // of rows that touch (a HUD's bar at the top and its buttons at the bottom are two boxes).
  const SDL_Rect output{0, 0, width_, height_};
  std::vector<SDL_Rect> rects;
  SDL_Rect clip = output;
  for (const Command& c : commands_) {
    if (c.kind == Kind::NoClip) {
      clip = output;
      continue;
    }
    if (c.kind == Kind::Clip) {
      const SDL_Rect r{c.x, c.y, c.w, c.h};
      if (!SDL_IntersectRect(&output, &r, &clip)) clip = SDL_Rect{};
      continue;
    }
    if (c.kind == Kind::Layer || c.kind == Kind::LayerEnd) continue;
    if (Covers(c) || (c.texture && c.blend != SDL_BLENDMODE_BLEND && c.blend != SDL_BLENDMODE_NONE)) return {};
    float x0 = c.dx, y0 = c.dy, x1 = c.dx + c.dw, y1 = c.dy + c.dh;
    if (c.kind == Kind::Geometry) {
      x0 = y0 = 1e9f, x1 = y1 = -1e9f;
      for (int k = 0; k < c.vertices; ++k) {
        const SDL_FPoint& p = vertices_[size_t(c.firstVertex + k)].position;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
    }
    const SDL_Rect r{int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1 - x0)) + 3,
                     int(std::ceil(y1 - y0)) + 3};
    SDL_Rect seen;
    if (SDL_IntersectRect(&r, &clip, &seen)) rects.push_back(seen);
  }
  std::sort(rects.begin(), rects.end(), [](const SDL_Rect& a, const SDL_Rect& b) { return a.y < b.y; });
  std::vector<SDL_Rect> boxes;
  int64_t area = 0;
  for (const SDL_Rect& r : rects) {
    if (!boxes.empty() && r.y <= boxes.back().y + boxes.back().h + 8) {
      SDL_UnionRect(&boxes.back(), &r, &boxes.back());
    } else {
      boxes.push_back(r);
    }
  }
  for (const SDL_Rect& b : boxes) area += int64_t(b.w) * b.h;
  // A layer over most of the screen is cheaper drawn than copied whole.
  if (area * 10 > int64_t(width_) * height_ * 6) return {};
  return boxes;
}

void DrawList::DrawCommand(SDL_Renderer* renderer, const Command& c, SDL_Texture* texture, bool variant,
                           bool opaque, const SDL_Vertex* vertices, const Look* through) const {
  const SDL_Rect rect{c.x, c.y, c.w, c.h};
  const SDL_FRect dst{c.dx, c.dy, c.dw, c.dh};
  const SDL_Color tint = variant ? SDL_Color{255, 255, 255, c.a} : SDL_Color{c.r, c.g, c.b, c.a};
  const int flip = variant ? SDL_FLIP_NONE : c.flip;
  const bool whole = variant || c.kind == Kind::CopyAll;
  if (texture) {
    const bool plain = opaque && c.a == 255 && c.kind != Kind::Geometry;
    SDL_SetTextureBlendMode(texture, plain ? SDL_BLENDMODE_NONE : SDL_BlendMode(c.blend));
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
      SDL_RenderGeometry(renderer, texture, vertices + c.firstVertex, c.vertices, indices_.data() + c.firstIndex,
                         c.indices);
      break;
    case Kind::Fill:
    case Kind::Outline: {
      const SDL_Color color = through ? Mapped(tint, *through) : tint;
      SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
      if (c.kind == Kind::Fill)
        SDL_RenderFillRectF(renderer, &dst);
      else
        SDL_RenderDrawRectF(renderer, &dst);
      break;
    }
    case Kind::Layer:
    case Kind::LayerEnd:
      break;
  }
}

SDL_Texture* DrawList::CopyVariant(TextureVariants& variants, const Command& c, const Look& look,
                                   bool* opaque) const {
  const SDL_Rect src{c.x, c.y, c.w, c.h};
  return variants.Get(c.texture, c.kind == Kind::Copy ? &src : nullptr, int(std::round(c.dw)),
                      int(std::round(c.dh)), c.flip, look, opaque);
}

void DrawList::PlayOver(SDL_Renderer* renderer) const {
  for (const Command& c : commands_) DrawCommand(renderer, c, c.texture, false, false, vertices_.data(), nullptr);
}

void DrawList::Play(SDL_Renderer* renderer, TextureVariants* variants, LayerCache* layers) const {
  if (variants && !variants->enabled()) variants = nullptr;
  // What an opaque cover (a screen-sized fill or plain copy) hides is not drawn at all; and the last
  // translucent screen-sized fill (a popup's shade) is folded into what it covers, when everything
  // beneath it can take it, so the screen is not blended over once more.
  const size_t n = commands_.size();
  size_t first = 0, shade = n;
  bool clipped = false;
  for (size_t i = 0; i < n; ++i) {
    const Command& c = commands_[i];
    if (c.kind == Kind::Clip) clipped = true;
    if (c.kind == Kind::NoClip) clipped = false;
    if (clipped || !Covers(c) || c.kind == Kind::Layer || c.kind == Kind::LayerEnd) continue;
    const bool plainCopy = (c.kind == Kind::Copy || c.kind == Kind::CopyAll) && c.blend == SDL_BLENDMODE_NONE;
    if (c.a == 255 && (c.kind == Kind::Fill || plainCopy)) first = i, shade = n;
    else if (c.kind == Kind::Fill && c.a > 0) shade = i;
  }

  // What is drawn, in order: single commands, and layers kept as pictures.
  struct Item {
    size_t index = 0;
    const LayerCache::Picture* layer = nullptr;
    std::vector<SDL_Texture*> variants;  // beneath a folded shade: per box of a layer, or the one
    std::vector<char> opaque;
  };
  std::vector<Item> items;
  items.reserve(n - first);
  auto single = [](size_t i) {
    Item item;
    item.index = i;
    return item;
  };
  int slot = 0;
  for (size_t i = first; i < n; ++i) {
    if (commands_[i].kind != Kind::Layer) {
      if (commands_[i].kind != Kind::LayerEnd) items.push_back(single(i));
      continue;
    }
    size_t end = i + 1;
    while (end < n && commands_[end].kind != Kind::LayerEnd) ++end;
    // A layer's part past the shade is kept; the shade and what comes before it in the layer are not.
    const size_t from = shade > i && shade < end ? shade + 1 : i + 1;
    const LayerCache::Picture* picture =
        layers && variants && from < end ? layers->Get(slot, Slice(from, end)) : nullptr;
    ++slot;
    if (!picture) continue;  // its commands are drawn one by one
    for (size_t k = i + 1; k < from; ++k) items.push_back(single(k));
    Item item = single(from);
    item.layer = picture;
    items.push_back(item);
    i = end;
  }

  Look folded;  // the shade's look, once it is folded
  bool fold = false;
  std::vector<SDL_Vertex> foldedVertices;
  if (variants && shade < n) {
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
    for (const Item& item : items) {
      if (item.index >= shade || !foldable) break;
      const Command& c = commands_[item.index];
      if (item.layer) continue;
      if (c.kind == Kind::Copy || c.kind == Kind::CopyAll) foldable = Whole(c.dw) && Whole(c.dh);
      if (c.kind == Kind::Geometry && c.texture) foldable = oneColour(c);
    }
    if (foldable) foldedVertices = vertices_;
    // Every variant is asked for in each frame, so that all get made; the shade folds once they are.
    bool ready = foldable;
    for (Item& item : items) {
      if (item.index >= shade || !foldable) break;
      const Command& c = commands_[item.index];
      bool opaque = false;
      if (item.layer) {
        for (const SDL_Rect& box : item.layer->boxes) {
          item.variants.push_back(
              variants->Get(item.layer->texture, &box, box.w, box.h, SDL_FLIP_NONE, look, &opaque));
          item.opaque.push_back(opaque);
          ready = ready && item.variants.back();
        }
      } else if (c.kind == Kind::Copy || c.kind == Kind::CopyAll) {
        item.variants.push_back(CopyVariant(*variants, c, Through(c.r, c.g, c.b, look), &opaque));
        item.opaque.push_back(opaque);
        ready = ready && item.variants.back();
      } else if (c.kind == Kind::Geometry) {
        SDL_Vertex* v = foldedVertices.data() + c.firstVertex;
        if (!c.texture) {
          for (int j = 0; j < c.vertices; ++j) v[j].color = Mapped(v[j].color, look);
          continue;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
        item.variants.push_back(variants->Get(c.texture, nullptr, tw, th, SDL_FLIP_NONE,
                                              Through(Mul(v[0].color.r, c.r), Mul(v[0].color.g, c.g),
                                                      Mul(v[0].color.b, c.b), look)));
        item.opaque.push_back(false);
        ready = ready && item.variants.back();
        for (int j = 0; j < c.vertices; ++j) v[j].color = {255, 255, 255, v[j].color.a};
      }
    }
    fold = ready;
    folded = look;
  }

  SDL_RenderSetClipRect(renderer, nullptr);
  if (first == 0) {
    const SDL_Color bg = fold ? Mapped(background_, folded) : background_;
    SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(renderer);
  }
  for (const Item& item : items) {
    if (fold && item.index == shade) continue;
    const bool beneath = fold && item.index < shade;
    const SDL_Vertex* vertices = beneath ? foldedVertices.data() : vertices_.data();
    if (item.layer) {
      // The picture of a layer, box by box (through the shade: its variants).
      for (size_t b = 0; b < item.layer->boxes.size(); ++b) {
        const SDL_Rect& box = item.layer->boxes[b];
        Command c;
        c.kind = Kind::Copy;
        c.blend = SDL_BLENDMODE_BLEND;
        c.r = c.g = c.b = c.a = 255;
        c.x = box.x, c.y = box.y, c.w = box.w, c.h = box.h;
        c.dx = float(box.x), c.dy = float(box.y), c.dw = float(box.w), c.dh = float(box.h);
        if (beneath)
          DrawCommand(renderer, c, item.variants[b], true, item.opaque[b], vertices, nullptr);
        else
          DrawCommand(renderer, c, item.layer->texture, false, item.layer->opaque[b], vertices, nullptr);
      }
      continue;
    }
    const Command& c = commands_[item.index];
    if (beneath) {
      DrawCommand(renderer, c, item.variants.empty() ? c.texture : item.variants[0], !item.variants.empty(),
                  !item.opaque.empty() && item.opaque[0], vertices, &folded);
      continue;
    }
    // A tinted, stretched or mirrored copy: its variant, if one is ready, is copied as it is.
    if ((c.kind == Kind::Copy || c.kind == Kind::CopyAll) && variants && Whole(c.dw) && Whole(c.dh)) {
      int sw = c.w, sh = c.h;
      if (c.kind == Kind::CopyAll) SDL_QueryTexture(c.texture, nullptr, nullptr, &sw, &sh);
      const Look look{c.r, c.g, c.b};
      bool opaque = false;
      if (!look.plain() || int(std::round(c.dw)) != sw || int(std::round(c.dh)) != sh || c.flip != SDL_FLIP_NONE)
        if (SDL_Texture* v = CopyVariant(*variants, c, look, &opaque)) {
          DrawCommand(renderer, c, v, true, opaque, vertices, nullptr);
          continue;
        }
    }
    DrawCommand(renderer, c, c.texture, false, false, vertices, nullptr);
  }
}

}  // namespace engine
