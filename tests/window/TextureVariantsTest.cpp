// Frames drawn from ready-made variants (tinted, stretched, mirrored, and everything beneath a
// popup's shade with the shade folded in) look like frames drawn the plain way, within a level or
// two of rounding; a look that changes every frame never makes a variant.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "engine/backend/sdl/DrawList.h"
#include "engine/backend/sdl/TextureVariants.h"

using namespace engine;

namespace {

// Each case is drawn twice on 64 by 48 software surfaces, and the two results are compared pixel
// by pixel. The quick frame plays its draw list through TextureVariants four times, the plain one
// plays the same list once without it. A case is a function that fills a draw list from a Frame's
// own textures, so the same drawing can be replayed on either renderer. A second test follows the
// number of variant pixels as a tint is drawn, left idle and cleared.
constexpr int kW = 64, kH = 48;

// A picture with every kind of texel: opaque, translucent at many levels, and clear.
SDL_Surface* Picture(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Every fourth diagonal is clear, the rest of the left half opaque, and the right half gains
      // alpha downwards: with h = 16 it runs from 40 in the top row to 40 + 3000 / 16 = 227 in the
      // last.
      const Uint32 a = (x + y) % 4 == 0 ? 0 : x < w / 2 ? 255 : Uint32(40 + 200 * y / h);
      // The pitch is in bytes, hence the division by 4 to step in whole texels. The mask applies
      // after the multiplication, so blue wraps within its byte: x ^ y = 12 gives 276 & 255 = 20.
      static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
          a << 24 | Uint32(30 + 220 * x / w) << 16 | Uint32(200 - 150 * y / h) << 8 | Uint32(23 * (x ^ y) & 255);
    }
  return s;
}

// A software renderer with the surface it draws into, so pixels can be read straight from memory.
// Textures belong to the renderer that made them, which is why each Frame has its own pair.
struct Frame {
  SDL_Surface* out = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;
  SDL_Texture* tile = nullptr;
  Frame() {
    out = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(out);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_Surface* p = Picture(20, 16);
    picture = SDL_CreateTextureFromSurface(renderer, p);
    SDL_FreeSurface(p);
    p = Picture(6, 6);
    tile = SDL_CreateTextureFromSurface(renderer, p);
    SDL_FreeSurface(p);
  }
  // The order matters: textures go before their renderer, and the surface goes last because the
  // renderer draws into it.
  ~Frame() {
    SDL_DestroyTexture(picture);
    SDL_DestroyTexture(tile);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(out);
  }
  // The pixel as 0xAARRGGBB. Coordinates are not checked, and the renderer must have been flushed
  // first.
  Uint32 At(int x, int y) const { return static_cast<const Uint32*>(out->pixels)[y * out->pitch / 4 + x]; }
};

// Compares blue, green and red (shifts 0, 8 and 16) and leaves alpha out. The channels become int
// before the subtraction, so a negative difference does not wrap round.
int LargestDifference(const Frame& a, const Frame& b) {
  int worst = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int(a.At(x, y) >> shift & 255) - int(b.At(x, y) >> shift & 255)));
  return worst;
}

const SDL_Color kWhite{255, 255, 255, 255};
// At alpha 184 the shade lets 71/255 of what is beneath it through, about 28 percent.
const SDL_Color kShade{5, 7, 28, 184};
const SDL_Rect kPart{2, 3, 12, 9};

// A drawing and what is expected of it. It must take its textures from the Frame it is given,
// since it runs against both renderers.
struct Case {
  const char* what;
  bool variantsMade;  // whether drawing it the same way frame after frame makes variants
  std::function<void(DrawList&, const Frame&, int frame)> draw;
};

// One large triangle with colour a at two corners and b at the third. Equal colours give a flat
// tint, different ones a gradient; a null texture leaves just the colours.
void Triangles(DrawList& list, SDL_Texture* t, SDL_Color a, SDL_Color b) {
  const SDL_Vertex v[3] = {{{4, 40}, a, {0, 1}}, {{30, 2}, b, {0.5f, 0}}, {{60, 44}, a, {1, 1}}};
  const int idx[3] = {0, 1, 2};
  list.Geometry(t, v, 3, idx, 3, kWhite, SDL_BLENDMODE_BLEND);
}

const Case kCases[] = {
    {"a tinted copy", true,
     [](DrawList& l, const Frame& f, int) {
       l.Copy(f.picture, nullptr, {5, 4, 20, 16}, SDL_FLIP_NONE, {250, 120, 40, 255}, SDL_BLENDMODE_BLEND);
     }},
    {"a stretched part, faded", true,
     [](DrawList& l, const Frame& f, int) {
       l.Copy(f.picture, &kPart, {3, 2, 41, 29}, SDL_FLIP_NONE, {255, 255, 255, 150}, SDL_BLENDMODE_BLEND);
     }},
    {"a mirrored, tinted, stretched part", true,
     [](DrawList& l, const Frame& f, int) {
       l.Copy(f.picture, &kPart, {10.5f, 6, 30, 33}, SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL, {90, 200, 255, 255},
              SDL_BLENDMODE_BLEND);
     }},
    {"copies, fills and triangles beneath a shade, a popup over it", true,
     [](DrawList& l, const Frame& f, int) {
       l.Copy(f.tile, nullptr, {0, 0, 6, 6}, SDL_FLIP_NONE, kWhite, SDL_BLENDMODE_NONE);
       l.Copy(f.picture, nullptr, {8, 3, 20, 16}, SDL_FLIP_NONE, kWhite, SDL_BLENDMODE_BLEND);
       l.FillRect({30, 20, 20, 20}, {200, 40, 90, 130});
       Triangles(l, nullptr, {250, 250, 10, 200}, {10, 250, 250, 255});
       Triangles(l, f.tile, {255, 180, 120, 220}, {255, 180, 120, 220});
       l.OutlineRect({2, 30, 20, 12}, {255, 255, 255, 255});
       // The shade covers the whole frame and comes after everything it should darken; the copy
       // that follows must keep its full brightness.
       l.FillRect({0, 0, kW, kH}, kShade);
       l.Copy(f.picture, nullptr, {30, 10, 20, 16}, SDL_FLIP_NONE, kWhite, SDL_BLENDMODE_BLEND);
     }},
    {"beneath a shade, triangles of many colours (the shade is blended as it is)", false,
     [](DrawList& l, const Frame& f, int) {
       l.Copy(f.picture, nullptr, {8, 3, 20, 16}, SDL_FLIP_NONE, kWhite, SDL_BLENDMODE_BLEND);
       Triangles(l, f.tile, {255, 0, 0, 255}, {0, 255, 0, 255});
       // Reaches 4 pixels past the frame on each side, so a shade need not match the frame's size
       // exactly.
       l.FillRect({-4, -4, kW + 8, kH + 8}, kShade);
     }},
    {"an opaque cover over a first picture", false,
     [](DrawList& l, const Frame& f, int) {
       l.Copy(f.picture, nullptr, {8, 3, 20, 16}, SDL_FLIP_NONE, kWhite, SDL_BLENDMODE_BLEND);
       l.FillRect({0, 0, kW, kH}, {40, 80, 20, 255});
       l.Copy(f.picture, nullptr, {20, 13, 20, 16}, SDL_FLIP_NONE, kWhite, SDL_BLENDMODE_BLEND);
     }},
    {"a tint that changes every frame", false,
     [](DrawList& l, const Frame& f, int frame) {
       // Green is 100, 110, 120 and 130 over the four frames, so no tint is seen twice.
       l.Copy(f.picture, nullptr, {5, 4, 20, 16}, SDL_FLIP_NONE, {250, Uint8(100 + 10 * frame), 40, 255},
              SDL_BLENDMODE_BLEND);
     }},
};

TEST(TextureVariants, FramesDrawnFromVariantsLookLikeFramesDrawnPlainly) {
  for (const Case& c : kCases) {
    // Fresh frames and variants for each case, so pixels() counts what this case alone made. The
    // variants are declared after the frames and so are destroyed while the renderer still exists.
    Frame plain, quick;
    TextureVariants variants(quick.renderer);
    ASSERT_TRUE(variants.enabled()) << "the software renderer draws into textures";
    constexpr int kFrames = 4;
    for (int frame = 0; frame < kFrames; ++frame) {
      DrawList list;
      list.Begin(kW, kH, {30, 40, 50, 255}, 0);
      c.draw(list, quick, frame);
      variants.BeginFrame();
      list.Play(quick.renderer, &variants);
      variants.EndFrame();
      // SDL may hold draw commands back in a batch; without the flush the surface could be read
      // before they are carried out.
      SDL_RenderFlush(quick.renderer);
    }
    DrawList list;
    list.Begin(kW, kH, {30, 40, 50, 255}, 0);
    // The quick surface holds its last frame, so the plain one draws that same frame number, 3;
    // another would differ in the changing tint.
    c.draw(list, plain, kFrames - 1);
    list.Play(plain.renderer);
    SDL_RenderFlush(plain.renderer);
    EXPECT_LE(LargestDifference(plain, quick), 2) << c.what;
    // Checked both ways: a case expected to make variants must hold some at the end, and the
    // others must hold none.
    EXPECT_EQ(variants.pixels() > 0, c.variantsMade) << c.what;
  }
}

// Variants go once they are no longer drawn, and all of them on Clear().
TEST(TextureVariants, VariantsNotDrawnAreLetGo) {
  Frame f;
  TextureVariants variants(f.renderer);
  // Both kinds of frame copy the same picture to the same place; they differ in the tint alone.
  auto frame = [&](bool tinted) {
    DrawList list;
    list.Begin(kW, kH, {0, 0, 0, 255}, 0);
    list.Copy(f.picture, nullptr, {5, 4, 20, 16}, SDL_FLIP_NONE, tinted ? SDL_Color{200, 90, 20, 255} : kWhite,
              SDL_BLENDMODE_BLEND);
    variants.BeginFrame();
    list.Play(f.renderer, &variants);
    variants.EndFrame();
  };
  for (int i = 0; i < 3; ++i) frame(true);
  // One variant of the picture's own size, 320 pixels, however many frames drew it.
  EXPECT_EQ(variants.pixels(), 20 * 16);
  // The untinted frames still go through BeginFrame and EndFrame, and run 60 frames beyond the
  // idle limit.
  for (int i = 0; i < TextureVariants::kIdleFrames + 60; ++i) frame(false);
  EXPECT_EQ(variants.pixels(), 0);
  EXPECT_EQ(variants.count(), 0);
  // Makes the tinted variant again in the same way, so that Clear() has something to drop.
  for (int i = 0; i < 3; ++i) frame(true);
  variants.Clear();
  EXPECT_EQ(variants.pixels(), 0);
}

}  // namespace
