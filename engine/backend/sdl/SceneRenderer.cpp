/*
 * Records the scene as a list of drawing commands in output pixels, then plays that list on the
 * SDL renderer unless the caller allows skipping and it equals the last one played. World sprites
 * and particles are sorted by order and recorded first, then the root canvases from back to front,
 * so the interface lies over the world. Each object's local units become output pixels through one
 * composed affine map, and the result reaches the list as a copy, a fill, an outline rectangle or
 * triangles. Pictures come from the sprite cache and letters from the text cache. The drawing
 * methods rely on the output size and the list that Draw sets up, so they belong inside a Draw
 * call.
 */
#include "engine/backend/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/Screen.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/Transform.h"
#include "engine/backend/sdl/FontLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

// screen = (a x + c y + tx, b x + d y + ty), in renderer pixels with y down.
struct SceneRenderer::Affine {
  // The defaults are the identity. (a, b) is where a unit step along x ends up and (c, d) where a
  // unit step along y does; (tx, ty) is the image of the origin.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  void Apply(float x, float y, float* ox, float* oy) const {
    *ox = a * x + c * y + tx;
    *oy = b * x + d * y + ty;
  }
  // this ∘ o: o applied first.
  Affine Then(const Affine& o) const {
    // Order matters. Doubling Then a shift of 3 along x gives tx = 2 * 3 + 0 = 6, so x = 1 goes to
    // 2 + 6 = 8, the same as shifting to 4 and then doubling.
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  // The scales are lengths of the mapped unit steps, so turning or mirroring does not change them
  // and they are never negative: a quarter turn at double size has a = 0, b = 2 and still gives 2.
  float xScale() const { return std::hypot(a, b); }
  float yScale() const { return std::hypot(c, d); }
};

namespace {
using Affine = SceneRenderer::Affine;

SDL_Color ToSdl(Color c) {
  return {c.R8(), c.G8(), c.B8(), c.A8()};
}

// Local → world through a transform, as an affine map of the plane.
Affine OfTransform(const Transform& t) {
  // Three points fix an affine map: the image of the origin is the offset, and the images of the
  // unit steps less that offset are the columns. The z of the results is ignored.
  Vector3 o = t.TransformPoint({0, 0, 0});
  Vector3 x = t.TransformPoint({1, 0, 0});
  Vector3 y = t.TransformPoint({0, 1, 0});
  return {x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y};
}

// Screen points (pixels, y up, Screen's size) → renderer pixels (y down, the output's size).
Affine ScreenToOutput(int width, int height) {
  // The max keeps a screen of zero size from dividing by zero. For a screen 1000 high and an
  // output 2000 high, ky is 2: y = 0 lands at 2000, the bottom, and y = 1000 at 0, the top.
  float kx = float(width) / float(std::max(1, Screen::width()));
  float ky = float(height) / float(std::max(1, Screen::height()));
  return {kx, 0, 0, -ky, 0, float(Screen::height()) * ky};
}

// Tests the box around the quad, not the quad itself, so a turned quad may be kept although only
// its box reaches the screen. A quad that just touches an edge counts as visible.
bool OffScreen(const float (&q)[8], int width, int height) {
  float x0 = std::min({q[0], q[2], q[4], q[6]}), x1 = std::max({q[0], q[2], q[4], q[6]});
  float y0 = std::min({q[1], q[3], q[5], q[7]}), y1 = std::max({q[1], q[3], q[5], q[7]});
  return x1 < 0 || y1 < 0 || x0 > float(width) || y0 > float(height);
}

// Fixes the corner order the drawing code relies on: (x0, y0), (x1, y0), (x1, y1), (x0, y1). With
// local y up that is bottom left, bottom right, top right, top left, as x, y pairs in q.
void Corners(const Affine& m, float x0, float y0, float x1, float y1, float (&q)[8]) {
  m.Apply(x0, y0, &q[0], &q[1]);
  m.Apply(x1, y0, &q[2], &q[3]);
  m.Apply(x1, y1, &q[4], &q[5]);
  m.Apply(x0, y1, &q[6], &q[7]);
}

// One thing to draw in the world: one of the two pointers is set and the other is null. The
// pointers are borrowed from the scene's components and are used only within DrawWorld.
struct WorldItem {
  int order;
  int sequence;
  const SpriteRenderer* sprite;
  const ParticleSystem* particles;
};
}  // namespace

// The layers hold a pointer to this object's own variants, so the two must stay together.
// Constructing a renderer also replaces the text metrics for all Text, not just for labels drawn
// here.
SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const SpriteCache::Options& pictures)
    : renderer_(renderer),
      sprites_(renderer, pictures),
      texts_(renderer, FontLibrary::Shared()),
      variants_(renderer),
      layers_(renderer, &variants_) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  UseFontMetrics();
}

SceneRenderer::~SceneRenderer() = default;

// Makes text layout measure with the same font library that draws the letters; otherwise line
// breaks and boxes would not fit the rasterised text. The functions capture nothing, so they do
// not depend on this renderer's lifetime. Sizes here are the label's own font sizes; DrawText
// applies the scale to output pixels later.
void SceneRenderer::UseFontMetrics() {
  TextMetrics m;
  m.width = [](std::string_view text, int fontSize, bool bold) {
    return FontLibrary::Shared().MeasureWidth(text, float(fontSize), bold);
  };
  m.lineHeight = [](int fontSize) { return float(fontSize) * FontLibrary::Shared().lineHeight(); };
  Text::SetMetrics(std::move(m));
}

// Returns true when the frame was played on the renderer, and false when the output has no usable
// size or nothing changed. The scene is recorded in full even for a frame that is then skipped, so
// the statistics are filled in either way.
bool SceneRenderer::Draw(bool onlyIfChanged) {
  stats_ = {};
  width_ = height_ = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width_, &height_) != 0 || width_ <= 0 || height_ <= 0)
    return false;
  sprites_.BeginFrame();
  Camera* cam = Camera::main();
  // Without a camera the background is opaque black and the world is left out, but the interface
  // is still drawn.
  const SDL_Color bg = cam ? ToSdl(cam->backgroundColor()) : SDL_Color{0, 0, 0, 255};
  list_.Begin(width_, height_, bg, sprites_.texturesDestroyed() + texts_.texturesDestroyed());
  if (Engine::Exists()) {
    if (cam) DrawWorld();
    DrawUi();
  }
  // Skipping needs all three: the caller allows it, nothing has marked the last picture invalid,
  // and the new commands match those last played.
  const bool same = onlyIfChanged && !invalid_ && list_.SameAs(last_);
  if (!same) {
    // Variants are known by their originals' addresses, which a destroyed texture frees for another.
    const int64_t destroyed = sprites_.texturesDestroyed() + texts_.texturesDestroyed();
    // Counted again after recording, so textures destroyed while the scene was being recorded are
    // included.
    if (destroyed != variantsOf_) {
      variants_.Clear();
      variantsOf_ = destroyed;
    }
    variants_.BeginFrame();
    list_.Play(renderer_, &variants_, &layers_);
    variants_.EndFrame();
    layers_.EndFrame();
    // The list just played becomes the one the next frame is compared with, and the older one is
    // reused for recording. A skipped frame leaves last_ alone, as it equals the new list.
    std::swap(list_, last_);
    invalid_ = false;
  }
  // The caches end their frame only after the list has been played, because its commands refer to
  // their textures.
  sprites_.EndFrame();
  texts_.EndFrame();
  return !same;
}

void SceneRenderer::DrawWorld() {
  Camera* cam = Camera::main();
  // The camera is probed at three points as in OfTransform, which describes it fully as long as
  // its projection has no perspective. ScreenToOutput is then applied last, to flip y and fit the
  // output's size.
  Vector3 s0 = cam->WorldToScreenPoint({0, 0, 0});
  Vector3 sx = cam->WorldToScreenPoint({1, 0, 0});
  Vector3 sy = cam->WorldToScreenPoint({0, 1, 0});
  Affine camera{sx.x - s0.x, sx.y - s0.y, sy.x - s0.x, sy.y - s0.y, s0.x, s0.y};
  Affine worldToScreen = ScreenToOutput(width_, height_).Then(camera);

  // Scene order: objects as the engine keeps them, components in their object's order.
  std::vector<WorldItem> items;
  int sequence = 0;
  for (const auto& go : Engine::Current().objects()) {
    if (!go->activeInHierarchy() || go->destroyPending()) continue;
    for (const auto& c : go->components()) {
      if (!c->enabled() || c->destroyPending()) continue;
      if (auto* sr = dynamic_cast<const SpriteRenderer*>(c.get())) {
        // Sprites without a picture are dropped here, and DrawSprite depends on that: it
        // dereferences the sprite unchecked. Fully transparent ones go too, before a picture is
        // asked for.
        if (sr->sprite() && sr->color().a > 0) items.push_back({sr->sortingOrder(), sequence++, sr, nullptr});
      } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) {
        if (ps->particleCount() > 0) items.push_back({ps->sortingOrder, sequence++, nullptr, ps});
      }
    }
  }
  // The sort must be stable: items of equal order keep their scene order. Orders 1, 0, 1 come out
  // as the 0, then the first 1, then the second 1, which ends up on top.
  std::stable_sort(items.begin(), items.end(),
                   [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
  for (const WorldItem& it : items) {
    if (it.sprite) DrawSprite(*it.sprite, worldToScreen);
    if (it.particles) DrawParticles(*it.particles, worldToScreen);
  }
}

void SceneRenderer::DrawSprite(const SpriteRenderer& sr, const Affine& worldToScreen) {
  const Sprite& sprite = *sr.sprite();
  Vector2 size = sr.size();
  if (size.x <= 0 || size.y <= 0) return;
  Affine m = worldToScreen.Then(OfTransform(*sr.transform()));
  // Flips mirror the picture about its pivot, which is the object's origin.
  if (sr.flipX()) m = m.Then(Affine{-1, 0, 0, 1, 0, 0});
  if (sr.flipY()) m = m.Then(Affine{1, 0, 0, -1, 0, 0});
  // The pivot is a fraction of the size, measured from the bottom left. A 2 by 4 sprite with pivot
  // (0.5, 0) covers x from -1 to 1 and y from 0 to 4.
  const float x0 = -sprite.pivot.x * size.x, y0 = -sprite.pivot.y * size.y;
  const float x1 = x0 + size.x, y1 = y0 + size.y;
  float q[8];
  Corners(m, x0, y0, x1, y1, q);
  // Leaving before the cache is asked means that sprites out of view cost no picture and are not
  // counted.
  if (OffScreen(q, width_, height_)) return;
  ++stats_.sprites;
  const SDL_Color color = ToSdl(sr.color());
  const bool sliced = sr.drawMode() == SpriteDrawMode::Sliced && !sprite.border.empty();
  const float ppx = m.xScale(), ppy = m.yScale();
  // Picture pixels wanted for each pixel of the sprite. A plain sprite 100 pixels wide, drawn 2
  // units wide at 150 output pixels a unit, needs 300 / 100 = 3. A sliced one keeps its borders'
  // size however far it is stretched, so its own size plays no part. The larger axis decides, so
  // neither is rasterised too small.
  float rasterScale = sliced ? std::max(ppx, ppy) / sprite.pixelsPerUnit
                             : std::max(ppx * size.x / sprite.pixelSize.x, ppy * size.y / sprite.pixelSize.y);
  SpriteCache::Picture pic = sprites_.Get(sprite, rasterScale);
  if (!pic.texture) return;
  if (!sliced || pic.standIn) {
    DrawPicture(pic, {0, 0, float(pic.width), float(pic.height)}, q, color, pic.opaque);
    return;
  }
  SpriteBorder wb = sprite.worldBorder();
  float bl = wb.left, br = wb.right, bb = wb.bottom, bt = wb.top;
  // A sliced sprite drawn smaller than its borders shrinks the borders alike.
  if (bl + br > size.x) {
    // With borders of 3 and 3 in a width of 4, k is 4 / 6 and each becomes 2. The middle column
    // then has no width, and DrawSliced skips it.
    float k = size.x / (bl + br);
    bl *= k, br *= k;
  }
  if (bb + bt > size.y) {
    float k = size.y / (bb + bt);
    bb *= k, bt *= k;
  }
  const float xs[4] = {x0, x0 + bl, x1 - br, x1};
  const float ys[4] = {y0, y0 + bb, y1 - bt, y1};
  const float border[4] = {sprite.border.left, sprite.border.bottom, sprite.border.right, sprite.border.top};
  DrawSliced(pic, xs, ys, border, m, color, true);
}

// Draws a picture as a grid of three by three cells. xs and ys are the grid's lines in local
// units, from left to right and from bottom to top; border is in sprite pixels, in the order left,
// bottom, right, top. With center false the middle cell is left open.
void SceneRenderer::DrawSliced(const SpriteCache::Picture& pic, const float (&xs)[4], const float (&ys)[4],
                               const float (&border)[4], const Affine& m, SDL_Color color, bool center) {
  const int tw = pic.width, th = pic.height;
  const float texScale = pic.scale;
  // Borders are scaled to the rasterised picture: a sprite 100 wide with borders of 10, rasterised
  // at scale 2, gives columns at 0, 20, 180 and 200. Rows are worked out from the bottom like ys,
  // and turned over when src is made, since texture rows count from the top.
  const float u[4] = {0, border[0] * texScale, float(tw) - border[2] * texScale, float(tw)};
  const float vb[4] = {0, border[1] * texScale, float(th) - border[3] * texScale,
                       float(th)};  // from the bottom
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (!center && i == 1 && j == 1) continue;
      // A border of zero, or a middle squeezed out by the borders, leaves an empty cell.
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      SDL_FRect src{u[i], float(th) - vb[j + 1], u[i + 1] - u[i], vb[j + 1] - vb[j]};
      if (src.w <= 0 || src.h <= 0) continue;
      float q[8];
      Corners(m, xs[i], ys[j], xs[i + 1], ys[j + 1], q);
      DrawPicture(pic, src, q, color, false);
    }
  }
}

// Draws the part src of a picture, in the whole picture's pixels with y down, onto the quad q,
// whose corners must be in the order Corners gives. The picture is either one texture or a stack
// of bands.
void SceneRenderer::DrawPicture(const SpriteCache::Picture& pic, SDL_FRect src, const float (&q)[8],
                                SDL_Color color, bool opaque) {
  if (!pic.tiles || pic.tiles->size() <= 1) {
    DrawQuad(pic.texture, pic.width, pic.height, src, q, color, opaque);
    return;
  }
  // Corners 0 and 1 show the bottom row of `src`, 3 and 2 its top row; each band gets the part of the
  // quad between its rows. Bands meet where both work out the same point, so no seam opens.
  const float* corners = q;
  float exact[8];
  bool pixelForPixel = false;
  constexpr float eps = 0.01f;
  const float w = float(pic.width), h = float(pic.height);
  // True when the bottom and top edges are level and the sides upright, mirrored or not. A quad
  // turned by a quarter does not pass.
  const bool axisAligned = std::fabs(q[1] - q[3]) < eps && std::fabs(q[5] - q[7]) < eps &&
                           std::fabs(q[0] - q[6]) < eps && std::fabs(q[2] - q[4]) < eps;
  if (axisAligned && src.x == 0 && src.y == 0 && src.w == w && src.h == h) {
    // The whole picture at its own size (within the pixel rounding leaves): every band lands on its
    // own rows, as one texture would.
    auto snap = [](float v) { return std::floor(v + 0.5f); };
    // The snapped size may miss the picture's by one pixel. A picture 100 high between 10.4 and
    // 110.6 snaps to 10 and 111, which is 101 rows; it is placed from 10 to 110 instead, so no
    // band is stretched.
    const float left = snap(std::min(q[0], q[2])), top = snap(std::min(q[1], q[7]));
    if (std::fabs(snap(std::max(q[0], q[2])) - left - w) <= 1 &&
        std::fabs(snap(std::max(q[1], q[7])) - top - h) <= 1) {
      // The corners are put back in their original order, so a mirrored quad stays mirrored.
      const float x0 = q[0] <= q[2] ? left : left + w, x1 = q[0] <= q[2] ? left + w : left;
      const float yTop = q[7] <= q[1] ? top : top + h, yBottom = q[7] <= q[1] ? top + h : top;
      const float e[8] = {x0, yBottom, x1, yBottom, x1, yTop, x0, yTop};
      std::copy(e, e + 8, exact);
      corners = exact;
      pixelForPixel = true;
    }
  }
  // Finds the point of the quad's side that shows row v of the picture, going from the top corner
  // at the first row of src to the bottom corner at its last. With src.y = 0 and src.h = 200, row
  // 50 lies a quarter of the way down.
  auto at = [&](int bottom, int top, float v, float* x, float* y) {
    const float f = (v - src.y) / src.h;
    *x = corners[2 * top] + f * (corners[2 * bottom] - corners[2 * top]);
    *y = corners[2 * top + 1] + f * (corners[2 * bottom + 1] - corners[2 * top + 1]);
  };
  for (const SpriteCache::Tile& t : *pic.tiles) {
    // The rows that src and this band share. For src rows 100 to 300, a band of rows 0 to 200
    // gives 100 to 200, and the next one, from 200 to 400, gives 200 to 300. Subtracting the
    // band's own start then turns them into rows of its texture.
    const float a = std::max(src.y, float(t.y)), b = std::min(src.y + src.h, float(t.y + t.height));
    if (b <= a) continue;
    float part[8];
    at(0, 3, b, &part[0], &part[1]);
    at(1, 2, b, &part[2], &part[3]);
    at(1, 2, a, &part[4], &part[5]);
    at(0, 3, a, &part[6], &part[7]);
    DrawQuad(t.texture, pic.width, t.height, {src.x, a - float(t.y), src.w, b - a}, part, color, opaque,
             pixelForPixel);
  }
}

namespace {
// The part of a convex polygon on one side of a row of the picture: v >= limit (keepAbove) or <= limit.
std::vector<SDL_Vertex> ClipAtRow(const std::vector<SDL_Vertex>& poly, float limit, bool keepAbove) {
  // Walks the edges once, keeping the points inside and adding a point wherever an edge crosses
  // the row. A triangle can gain a fourth point from one cut and a fifth from the second. An empty
  // polygon comes back empty.
  std::vector<SDL_Vertex> out;
  auto inside = [&](const SDL_Vertex& p) {
    return keepAbove ? p.tex_coord.y >= limit : p.tex_coord.y <= limit;
  };
  auto lerp = [](float a, float b, float f) { return a + (b - a) * f; };
  for (size_t i = 0; i < poly.size(); ++i) {
    const SDL_Vertex& p = poly[i];
    const SDL_Vertex& n = poly[(i + 1) % poly.size()];
    if (inside(p)) out.push_back(p);
    if (inside(p) != inside(n)) {
      // The ends lie on different sides of the row, so their rows differ and the divisor is not
      // zero.
      const float f = (limit - p.tex_coord.y) / (n.tex_coord.y - p.tex_coord.y);
      SDL_Vertex c;
      c.position = {lerp(p.position.x, n.position.x, f), lerp(p.position.y, n.position.y, f)};
      // The row is set to the limit itself rather than interpolated, so the cut lies exactly on
      // the band's edge.
      c.tex_coord = {lerp(p.tex_coord.x, n.tex_coord.x, f), limit};
      c.color = {Uint8(std::lround(lerp(p.color.r, n.color.r, f))),
                 Uint8(std::lround(lerp(p.color.g, n.color.g, f))),
                 Uint8(std::lround(lerp(p.color.b, n.color.b, f))),
                 Uint8(std::lround(lerp(p.color.a, n.color.a, f)))};
      out.push_back(c);
    }
  }
  return out;
}
}  // namespace

// Records triangles whose texture coordinates run from 0 to 1 over the whole picture, with three
// indices to a triangle. Colours are carried by the vertices, which is why the overall colour
// handed to the list is plain white.
void SceneRenderer::DrawTriangles(const SpriteCache::Picture& pic, const std::vector<SDL_Vertex>& vertices,
                                  const std::vector<int>& indices) {
  auto prepare = [this](SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx, int ni) {
    list_.Geometry(t, v, nv, idx, ni, SDL_Color{255, 255, 255, 255}, SDL_BLENDMODE_BLEND);
  };
  if (!pic.tiles || pic.tiles->size() <= 1) {
    prepare(pic.texture, vertices.data(), int(vertices.size()), indices.data(), int(indices.size()));
    return;
  }
  // Each triangle is cut at the bands' edges; its part within a band is convex, so it is drawn as a fan.
  const float h = float(std::max(1, pic.height));
  for (const SpriteCache::Tile& t : *pic.tiles) {
    const float v0 = float(t.y) / h, v1 = float(t.y + t.height) / h;
    std::vector<SDL_Vertex> out;
    std::vector<int> fan;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
      std::vector<SDL_Vertex> poly{vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]};
      poly = ClipAtRow(ClipAtRow(poly, v0, true), v1, false);
      // Fewer than three points left means that the triangle has no area in this band.
      if (poly.size() < 3) continue;
      const int base = int(out.size());
      for (SDL_Vertex p : poly) {
        // Moves the row from the whole picture to the band. In a picture 400 high, 0.625 is row
        // 250; in a band starting at 200 and 100 high that becomes (250 - 200) / 100 = 0.5.
        p.tex_coord.y = (p.tex_coord.y * h - float(t.y)) / float(t.height);
        out.push_back(p);
      }
      // Five points make three triangles, all from the polygon's first point. base shifts the
      // indices past the polygons already collected for this band.
      for (int k = 1; k + 1 < int(poly.size()); ++k) fan.insert(fan.end(), {base, base + k, base + k + 1});
    }
    if (fan.empty()) continue;
    prepare(t.texture, out.data(), int(out.size()), fan.data(), int(fan.size()));
  }
}

// Records one quad from one texture: a copy when it is upright, two triangles otherwise. src is in
// this texture's pixels and tw by th is the texture's full size, which for a band is the band's
// and not the picture's.
void SceneRenderer::DrawQuad(SDL_Texture* texture, int tw, int th, SDL_FRect src, const float (&q)[8],
                             SDL_Color color, bool opaque, bool snapToTexture) {
  constexpr float eps = 0.01f;
  const bool axisAligned = std::fabs(q[1] - q[3]) < eps && std::fabs(q[5] - q[7]) < eps &&
                           std::fabs(q[0] - q[6]) < eps && std::fabs(q[2] - q[4]) < eps;
  // An opaque picture drawn without alpha is a plain copy, much cheaper than blending.
  const SDL_BlendMode blend = opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  if (axisAligned) {
    // The common case, and the fast one on the software renderer: a straight (maybe mirrored) copy.
    // Edges snap to whole pixels the same way for every piece, so the slices of a sliced picture
    // meet without a gap or an overlap.
    // (Halves round up whatever their sign, so an edge at -0.5 and one at 0.5 stay a pixel apart.)
    auto snap = [](float v) { return std::floor(v + 0.5f); };
    const float left = snap(std::min(q[0], q[2])), right = snap(std::max(q[0], q[2]));
    const float top = snap(std::min(q[1], q[7])), bottom = snap(std::max(q[1], q[7]));
    // A piece whose two edges round to the same pixel is dropped: edges at 10.1 and 10.4 both
    // become 10.
    if (right <= left || bottom <= top) return;
    SDL_FRect dst{left, top, right - left, bottom - top};
    SDL_Rect isrc{int(std::lround(src.x)), int(std::lround(src.y)), 0, 0};
    // The far edge is rounded by itself and the start taken off, so neighbouring slices agree on
    // the edge they share. A start of 10.4 and width of 10.4 give 10 to 21, a width of 11. At
    // least one texture pixel is always read.
    isrc.w = std::max(1, int(std::lround(src.x + src.w)) - isrc.x);
    isrc.h = std::max(1, int(std::lround(src.y + src.h)) - isrc.y);
    // A whole picture rasterised for this size is copied pixel for pixel rather than stretched by
    // the last pixel rounding left over.
    if (snapToTexture && isrc.x == 0 && isrc.y == 0 && isrc.w == tw && isrc.h == th &&
        std::fabs(dst.w - float(tw)) <= 1 && std::fabs(dst.h - float(th)) <= 1) {
      dst.w = float(tw);
      dst.h = float(th);
    }
    int flip = SDL_FLIP_NONE;
    // Unmirrored, corner 0 is left of corner 1 and, with y down, the bottom corner 0 has a larger
    // y than the top corner 3. Either relation reversed means a flip, which dst cannot show
    // because its edges were sorted.
    if (q[2] < q[0]) flip |= SDL_FLIP_HORIZONTAL;
    if (q[7] > q[1]) flip |= SDL_FLIP_VERTICAL;
    list_.Copy(texture, &isrc, dst, flip, color, blend);
    return;
  }
  const float iw = 1.0f / float(std::max(1, tw)), ih = 1.0f / float(std::max(1, th));
  SDL_Vertex v[4];
  const float us[4] = {src.x, src.x + src.w, src.x + src.w, src.x};
  const float vs[4] = {src.y + src.h, src.y + src.h, src.y, src.y};
  // Triangles take texture coordinates as fractions of the texture, hence the division by its
  // size. Corners 0 and 1 get the lower row of src. The colour sits in the vertices, so the
  // overall one below is white.
  for (int k = 0; k < 4; ++k) v[k] = {{q[2 * k], q[2 * k + 1]}, color, {us[k] * iw, vs[k] * ih}};
  static const int indices[6] = {0, 1, 2, 0, 2, 3};
  list_.Geometry(texture, v, 4, indices, 6, SDL_Color{255, 255, 255, 255}, blend);
}

// Records a system's visible particles together, all with one picture. Each is a quad turned about
// its own centre in world units and only then taken to output pixels.
void SceneRenderer::DrawParticles(const ParticleSystem& ps, const Affine& worldToScreen) {
  const Sprite* sprite = ps.sprite.get();
  float aspectW = 1, aspectH = 1;  // the larger side of the picture is the particle's size
  if (sprite && sprite->pixelSize.x > 0 && sprite->pixelSize.y > 0) {
    if (sprite->pixelSize.x >= sprite->pixelSize.y)
      aspectH = sprite->pixelSize.y / sprite->pixelSize.x;
    else
      aspectW = sprite->pixelSize.x / sprite->pixelSize.y;
  }
  // As in the usual engines, a particle's size follows the effect object's own scale, not its
  // parents' (an effect on a small tube keeps its sparkles the size the effect gives them).
  const float scale = ps.transform() ? std::fabs(ps.transform()->localScale().x) : 1.0f;
  const float pixelsPerUnit = std::max(worldToScreen.xScale(), worldToScreen.yScale());
  // The picture is rasterised for the largest particle, so smaller ones shrink it and none has to
  // enlarge it.
  float largest = 0;
  for (const Particle& p : ps.particles()) largest = std::max(largest, p.size);
  // Without a sprite the particles are plain coloured squares, cut from the white texture.
  SpriteCache::Picture pic{sprites_.white(), 4, 4};
  if (sprite) {
    float side = std::max(sprite->pixelSize.x, sprite->pixelSize.y);
    // The lower bound keeps the requested scale above zero when every particle has shrunk to
    // nothing.
    pic = sprites_.Get(*sprite, std::max(1e-3f, largest * scale * pixelsPerUnit / side));
  }
  if (!pic.texture) return;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  vertices.reserve(ps.particles().size() * 4);
  indices.reserve(ps.particles().size() * 6);
  for (const Particle& p : ps.particles()) {
    if (p.size <= 0 || p.color.a <= 0) continue;
    Vector3 w = ps.WorldPosition(p);
    const float hw = p.size * scale * aspectW / 2, hh = p.size * scale * aspectH / 2;
    const float rad = p.rotation * 3.14159265f / 180.0f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    const float lx[4] = {-hw, hw, hw, -hw}, ly[4] = {-hh, -hh, hh, hh};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {1, 1, 0, 0};
    const SDL_Color color = ToSdl(p.color);
    const int base = int(vertices.size());
    for (int k = 0; k < 4; ++k) {
      float x = 0, y = 0;
      // The corner is turned before the map is applied, while y still points up, so a positive
      // rotation goes anticlockwise: at 90 degrees the corner offset (1, 0) becomes (0, 1).
      worldToScreen.Apply(w.x + lx[k] * cs - ly[k] * sn, w.y + lx[k] * sn + ly[k] * cs, &x, &y);
      vertices.push_back({{x, y}, color, {us[k], vs[k]}});
    }
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    ++stats_.particles;
  }
  if (vertices.empty()) return;
  DrawTriangles(pic, vertices, indices);
}

void SceneRenderer::DrawUi() {
  std::vector<Canvas*> canvases = Canvas::RootCanvasesFrontToBack();
  if (canvases.empty()) return;
  Canvas::ForceUpdateCanvases();  // a picture may be taken at a size the canvases have not seen
  const Affine toOutput = ScreenToOutput(width_, height_);
  // The canvases come with the front one first, so they are walked backwards to draw it last, over
  // the others. Each gets a layer of its own in the list.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    list_.BeginLayer();
    DrawCanvas(**it, toOutput);
    list_.EndLayer();
  }
}

// Records one canvas's graphics in their drawing order, each cut to its own clip rectangle if it
// has one.
void SceneRenderer::DrawCanvas(Canvas& canvas, const Affine& toOutput) {
  for (Graphic* g : canvas.GraphicsInDrawOrder()) {
    if (!g->isActiveAndEnabled()) continue;
    const std::optional<Rect> clip = g->ClipRect();
    if (!g->IsDrawnWithin(clip)) continue;
    if (clip) {
      if (clip->width <= 0 || clip->height <= 0) continue;
      float x0, y0, x1, y1;
      // The clip's yMax goes with the left edge because the map turns y over: the highest point in
      // canvas space has the smallest y in the output, and SDL wants the top left corner.
      toOutput.Apply(clip->x, clip->yMax(), &x0, &y0);
      toOutput.Apply(clip->xMax(), clip->y, &x1, &y1);
      SDL_Rect r{int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1 - x0)), int(std::ceil(y1 - y0))};
      list_.Clip(&r);
    }
    if (auto* image = dynamic_cast<const Image*>(g)) DrawImage(*image);
    if (auto* text = dynamic_cast<const Text*>(g)) DrawText(*text);
    // The clip is lifted after each graphic, or it would also cut the next one that has none.
    if (clip) list_.Clip(nullptr);
  }
}

// Tries the ways to draw an image in turn: a sliced grid, a plain fill for an upright rectangle
// without a sprite, a single quad for a rectangular part of a picture, and a fan of triangles for
// other shapes.
void SceneRenderer::DrawImage(const Image& image) {
  RectTransform* rt = image.rectTransform();
  if (!rt) return;
  const Affine m = ScreenToOutput(width_, height_).Then(OfTransform(*rt));
  const SDL_Color color = ToSdl(image.DrawColor());
  const Sprite* sprite = image.activeSprite();
  const float ppx = m.xScale(), ppy = m.yScale();
  ++stats_.images;
  if (sprite && (image.type == Image::Type::Sliced || image.type == Image::Type::Tiled) &&
      !sprite->border.empty()) {
    Canvas* canvas = image.canvas();
    // Canvas units for one sprite pixel. With 100 reference pixels a unit and a sprite of 50, a
    // border of 10 pixels becomes 20 units wide. An image without a canvas counts as having 100.
    const float unitsPerPixel = (canvas ? canvas->referencePixelsPerUnit : 100.0f) / sprite->pixelsPerUnit;
    Rect r = rt->rect();
    float bl = sprite->border.left * unitsPerPixel, br = sprite->border.right * unitsPerPixel;
    float bb = sprite->border.bottom * unitsPerPixel, bt = sprite->border.top * unitsPerPixel;
    if (bl + br > r.width && bl + br > 0) {
      float k = r.width / (bl + br);
      bl *= k, br *= k;
    }
    if (bb + bt > r.height && bb + bt > 0) {
      float k = r.height / (bb + bt);
      bb *= k, bt *= k;
    }
    SpriteCache::Picture pic = sprites_.Get(*sprite, std::max(ppx, ppy) * unitsPerPixel);
    if (!pic.texture) return;
    if (!pic.standIn) {
      const float xs[4] = {r.x, r.x + bl, r.xMax() - br, r.xMax()};
      const float ys[4] = {r.y, r.y + bb, r.yMax() - bt, r.yMax()};
      const float border[4] = {sprite->border.left, sprite->border.bottom, sprite->border.right,
                               sprite->border.top};
      DrawSliced(pic, xs, ys, border, m, color, image.fillCenter);
      return;
    }
  }
  std::vector<Vector2> poly = image.FillPolygon();
  if (poly.size() < 3) return;
  const Rect dr = image.DrawRect();
  if (dr.width <= 0 || dr.height <= 0) return;
  if (!sprite && poly.size() == 4 && poly[0].y == poly[1].y && poly[2].y == poly[3].y && poly[0].x == poly[3].x &&
      poly[1].x == poly[2].x) {
    // A plain colour over an upright rectangle (a popup's shade, a veil, a backdrop): a fill, which
    // the software renderer does many times faster than stretching and blending a white picture.
    float q[8];
    Corners(m, poly[0].x, poly[0].y, poly[2].x, poly[2].y, q);
    constexpr float eps = 0.01f;
    // A turned rectangle does not pass and goes on to the white picture below. One that passes
    // ends here even if it is transparent or too thin to cover a pixel, since nothing would show.
    if (std::fabs(q[1] - q[3]) < eps && std::fabs(q[5] - q[7]) < eps && std::fabs(q[0] - q[6]) < eps &&
        std::fabs(q[2] - q[4]) < eps) {
      auto snap = [](float v) { return std::floor(v + 0.5f); };
      const float left = snap(std::min(q[0], q[2])), right = snap(std::max(q[0], q[2]));
      const float top = snap(std::min(q[1], q[7])), bottom = snap(std::max(q[1], q[7]));
      if (right > left && bottom > top && color.a > 0)
        list_.FillRect({left, top, right - left, bottom - top}, color);
      return;
    }
  }
  SpriteCache::Picture pic{sprites_.white(), 4, 4};
  if (sprite)
    pic = sprites_.Get(*sprite,
                       std::max(ppx * dr.width / sprite->pixelSize.x, ppy * dr.height / sprite->pixelSize.y));
  if (!pic.texture) return;
  const int tw = pic.width, th = pic.height;
  // Position within the full drawing rectangle as a fraction, with y turned over: a point a
  // quarter of the way up gets 0.75, as texture rows count from the top.
  auto uv = [&](Vector2 p) { return SDL_FPoint{(p.x - dr.x) / dr.width, 1 - (p.y - dr.y) / dr.height}; };
  if (poly.size() == 4 && poly[0].y == poly[1].y && poly[2].y == poly[3].y && poly[0].x == poly[3].x &&
      poly[1].x == poly[2].x) {
    // poly[0] and poly[2] are opposite corners, so they give the part of the picture to show. If
    // the polygon covers the left half of dr, a.x is 0 and b.x is 0.5, and src is the left half of
    // the texture rather than the whole picture squeezed.
    SDL_FPoint a = uv(poly[0]), b = uv(poly[2]);
    SDL_FRect src{a.x * float(tw), b.y * float(th), (b.x - a.x) * float(tw), (a.y - b.y) * float(th)};
    float q[8];
    Corners(m, poly[0].x, poly[0].y, poly[2].x, poly[2].y, q);
    DrawPicture(pic, src, q, color, false);
    return;
  }
  // A radial fill: a fan around its first point.
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  for (Vector2 p : poly) {
    float x, y;
    m.Apply(p.x, p.y, &x, &y);
    SDL_FPoint t = uv(p);
    v.push_back({{x, y}, color, t});
  }
  for (int k = 1; k + 1 < int(poly.size()); ++k) idx.insert(idx.end(), {0, k, k + 1});
  DrawTriangles(pic, v, idx);
}

// Draws a label piece by piece. Layout is done in the label's own units, while the letters are
// rasterised at the size they have in the output, so they are copied unscaled.
void SceneRenderer::DrawText(const Text& text) {
  RectTransform* rt = text.rectTransform();
  if (!rt) return;
  const Affine m = ScreenToOutput(width_, height_).Then(OfTransform(*rt));
  const float scale = m.yScale();
  // The vertical scale sets the letter size. Text under half a pixel high rounds to 0 and is
  // skipped.
  const int pixels = int(std::lround(float(text.fontSize) * scale));
  if (pixels < 1) return;
  const std::vector<TextRun>& runs = text.Runs();
  std::vector<TextRunBox> boxes = text.LayoutRuns();
  if (boxes.empty()) return;
  ++stats_.texts;
  const bool rtl = FontLibrary::IsRightToLeft(text.GetParsedText());
  if (rtl) {
    // Lines of a right-to-left paragraph run from the right: the layout's pieces are mirrored
    // within their line.
    std::vector<std::pair<float, float>> extent;
    // The extents of all lines must be known before any box moves. They start out inverted, so the
    // first box of a line sets both ends.
    for (const TextRunBox& b : boxes) {
      if (int(extent.size()) <= b.line) extent.resize(b.line + 1, {1e30f, -1e30f});
      extent[b.line].first = std::min(extent[b.line].first, b.box.x);
      extent[b.line].second = std::max(extent[b.line].second, b.box.xMax());
    }
    // On a line from 0 to 100, a box from 0 to 30 moves to 0 + 100 - 30 = 70, so the first piece
    // ends at the right edge.
    for (TextRunBox& b : boxes) b.box.x = extent[b.line].first + extent[b.line].second - b.box.xMax();
  }
  // An outline is drawn under the whole label, every piece of it, before the label itself.
  std::vector<SDL_Point> outline;
  SDL_Color outlineColor{0, 0, 0, 0};
  if (const Outline* o = text.GetComponent<Outline>(); o && o->enabled()) {
    Color c = o->effectColor;
    // The outline fades with the label's canvas groups.
    c.a *= CanvasGroup::GroupAlpha(text.gameObject());
    outlineColor = ToSdl(c);
    // Offsets are displacements, so they go through the map without tx and ty. A transparent
    // outline leaves the list empty, and the outline pass is then left out.
    if (outlineColor.a > 0)
      for (Vector2 v : o->Offsets())
        outline.push_back({int(std::lround(m.a * v.x + m.c * v.y)), int(std::lround(m.b * v.x + m.d * v.y))});
  }
  for (int pass = outline.empty() ? 1 : 0; pass < 2; ++pass) {
    for (const TextRunBox& b : boxes) {
      if (b.run < 0 || b.run >= int(runs.size())) continue;
      const TextRun& run = runs[b.run];
      const Color c = text.RunDrawColor(run);
      if (pass == 1 && c.a <= 0) continue;
      const SDL_Color color = pass == 0 ? outlineColor : ToSdl(c);
      const TextRenderer::Piece& piece = texts_.Get(b.text, pixels, text.bold || run.bold, rtl, text.font, outline);
      float left, top, right, bottom;
      m.Apply(b.box.x, b.box.yMax(), &left, &top);
      m.Apply(b.box.xMax(), b.box.y, &right, &bottom);
      const float boxHeight = std::fabs(bottom - top);
      // The rasterised width can differ from the laid out one, so the piece is held to the edge
      // its reading starts from: right to left, a piece 48 wide in a box from 100 to 150 starts at
      // 102.
      const float start = rtl ? std::max(left, right) - float(piece.width) : std::min(left, right);
      // Centres the letters' height in the box. With the box's top at 10, a height of 30, ascent
      // 16 and descent 4, the baseline is 10 + 5 + 16 = 31.
      const float baseline =
          std::min(top, bottom) + (boxHeight - float(piece.ascent + piece.descent)) / 2 + float(piece.ascent);
      if (pass == 0) {
        const TextRenderer::Part& o = piece.outline;
        if (o.texture)
          list_.Copy(o.texture, nullptr, {start + float(o.x), baseline + float(o.top), float(o.width), float(o.height)},
                     SDL_FLIP_NONE, color, SDL_BLENDMODE_BLEND);
        continue;
      }
      for (const TextRenderer::Part& part : piece.parts) {
        SDL_FRect dst{start + float(part.x), baseline + float(part.top), float(part.width), float(part.height)};
        if (part.texture) {
          list_.Copy(part.texture, nullptr, dst, SDL_FLIP_NONE, color, SDL_BLENDMODE_BLEND);
        } else if (part.height > 0) {
          // A part that has a height but no texture is shown as an empty box.
          list_.OutlineRect(dst, color);
        }
      }
      if (!run.linkId.empty()) {
        // Links are underlined, so a player sees they can be tapped.
        const float thickness = std::max(1.0f, float(pixels) / 16.0f);
        // Both the gap under the baseline and the thickness follow the letter size: at 32 pixels
        // the line is 2 thick, and it never gets thinner than 1.
        SDL_FRect line{start, baseline + float(pixels) * 0.12f, float(piece.width), thickness};
        list_.FillRect(line, color);
      }
    }
  }
}

}  // namespace engine
