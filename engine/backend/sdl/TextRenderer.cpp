/*
 * Turns lines of text into white textures, which can take any colour by modulation, and keeps them
 * for later frames. Get builds a key from everything that affects the pixels and calls Render only
 * when no piece is stored under it; Render lays the segments out from left to right and, when
 * offsets are given, merges shifted copies of the glyphs into one outline mask. EndFrame must be
 * called once per frame, because its counter is the clock by which unused pieces age. The
 * reference Get returns points into the cache, so it should not be held past EndFrame.
 */
#include "engine/backend/sdl/TextRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/Localization.h"

namespace engine {

namespace {
// About five seconds at 60 frames a second.
constexpr int64_t kIdleFrames = 300;
// Up to this many pieces are kept however long they go unused.
constexpr size_t kKeep = 256;

// Leaves the piece empty with null pointers, so freeing it again does nothing.
void FreePiece(TextRenderer::Piece& p) {
  for (auto& part : p.parts)
    if (part.texture) SDL_DestroyTexture(part.texture);
  p.parts.clear();
  if (p.outline.texture) SDL_DestroyTexture(p.outline.texture);
  p.outline.texture = nullptr;
}

// The union of the glyphs' coverage over every offset: white, with the coverages laid over each
// other ("over" on alpha alone, which is exact since every layer is the same colour).
SDL_Surface* OutlineMask(const std::vector<std::pair<SDL_Surface*, SDL_Point>>& layers, int width, int height) {
  // The caller owns the returned surface. Null means it could not be made, and the text is then
  // left without an outline.
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  std::vector<uint8_t> alpha(size_t(width) * size_t(height), 0);
  for (const auto& [s, at] : layers) {
    for (int y = 0; y < s->h; ++y) {
      const int oy = y + at.y;
      if (oy < 0 || oy >= height) continue;
      const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        const int ox = x + at.x;
        if (ox < 0 || ox >= width) continue;
        const int a = int((row[x] & s->format->Amask) >> s->format->Ashift);
        uint8_t& d = alpha[size_t(oy) * size_t(width) + size_t(ox)];
        // Adds the share of the remaining transparency that this layer covers, with 127 for
        // rounding: 128 over 128 gives 128 + 64 = 192. The sum cannot pass 255, so the byte does
        // not wrap.
        d = uint8_t(d + (a * (255 - d) + 127) / 255);
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    // Even fully transparent pixels are white, so filtering the texture would not darken the
    // edges.
    for (int x = 0; x < width; ++x) row[x] = Uint32(alpha[size_t(y) * size_t(width) + size_t(x)]) << 24 | 0xFFFFFFu;
  }
  return out;
}
}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer, FontLibrary& fonts) : renderer_(renderer), fonts_(fonts) {}

// The textures belong to the SDL renderer, so this object has to go before that renderer does.
TextRenderer::~TextRenderer() {
  for (auto& [key, p] : pieces_) FreePiece(p);
}

const TextRenderer::Piece& TextRenderer::Get(std::string_view text, int pixels, bool bold, bool rtlParagraph,
                                             std::string_view preferredFace, const std::vector<SDL_Point>& outline) {
  // Whatever changes the pixels must be part of the key, or a piece made for other settings would
  // be returned. Control characters separate the variable parts, and the text comes last.
  std::string key;
  key.reserve(text.size() + preferredFace.size() + 16);
  key += std::to_string(pixels);
  key += bold ? 'b' : 'r';
  key += rtlParagraph ? '<' : '>';
  key += preferredFace;
  key += '\x1e';
  key += Localization::SelectedLocale().code;  // the language decides between the CJK faces
  for (const SDL_Point& p : outline) key += '\x1d' + std::to_string(p.x) + ',' + std::to_string(p.y);
  key += '\x1f';
  key += text;
  auto it = pieces_.find(key);
  if (it == pieces_.end())
    it = pieces_.emplace(std::move(key), Render(text, pixels, bold, rtlParagraph, preferredFace, outline)).first;
  // Stamped for new and found pieces alike, so that EndFrame sees both as used in this frame.
  it->second.lastUsed = frame_;
  return it->second;
}

TextRenderer::Piece TextRenderer::Render(std::string_view text, int pixels, bool bold, bool rtlParagraph,
                                         std::string_view preferredFace, const std::vector<SDL_Point>& outline) {
  Piece piece;
  std::vector<std::pair<SDL_Surface*, SDL_Point>> glyphs;  // each part's picture at its place from (0, baseline)
  fonts_.LineMetrics(pixels, &piece.ascent, &piece.descent);
  std::vector<int> chain = fonts_.Chain(preferredFace);
  // Segments are put in the order they appear on screen, so x below only ever moves right, also
  // for right-to-left text.
  auto segments = FontLibrary::VisualOrder(fonts_.Split(text, chain, rtlParagraph ? 1 : 0), rtlParagraph);
  int x = 0;
  for (const FontLibrary::Segment& s : segments) {
    Part part;
    part.rtl = s.rtl;
    part.x = x;
    TTF_Font* font = fonts_.Open(s.face, bold, pixels);
    if (font) {
      // The direction stays set on the font handle, so it is set for each segment before both
      // measuring and rendering.
      TTF_SetFontDirection(font, s.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
      int w = 0, h = 0;
      TTF_SizeUTF8(font, s.text.c_str(), &w, &h);
      SDL_Surface* surface = TTF_RenderUTF8_Blended(font, s.text.c_str(), SDL_Color{255, 255, 255, 255});
      if (surface) {
        part.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (part.texture) {
          SDL_SetTextureBlendMode(part.texture, SDL_BLENDMODE_BLEND);
          SDL_SetTextureScaleMode(part.texture, SDL_ScaleModeLinear);
        }
        part.width = surface->w;
        part.height = surface->h;
        // The surface outlives its texture because the outline is built from its pixels further
        // down. Its top lies one ascent above the baseline, hence the negative y.
        glyphs.push_back({surface, {x, -TTF_FontAscent(font)}});
      } else {
        part.width = w;  // only spaces: nothing to see, but they take room
        part.height = 0;
      }
      part.top = -TTF_FontAscent(font);
    } else {
      // No font at all: a box per character keeps the text's place visible.
      part.width = int(FontLibrary::DecodeUtf8(s.text).size()) * pixels / 2;
      part.height = int(pixels * 0.7f);
      part.top = -part.height;
    }
    x += part.width;
    piece.parts.push_back(part);
  }
  if (chain.empty() && !text.empty()) {
    Part part;
    part.width = int(FontLibrary::DecodeUtf8(text).size()) * pixels / 2;
    part.height = int(pixels * 0.7f);
    part.top = -part.height;
    // Assigned rather than added, so this one box sets the piece's width.
    x = part.width;
    piece.parts.push_back(part);
  }
  piece.width = x;
  if (!outline.empty() && !glyphs.empty()) {
    // Finds the box around every glyph at every offset. A 10x12 glyph at (0, -9) with offsets (-1,
    // 0) and (1, 0) spans x from -1 to 11 and y from -9 to 3, a 12x12 mask.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    for (const auto& [g, at] : glyphs)
      for (const SDL_Point& o : outline) {
        x0 = std::min(x0, at.x + o.x), y0 = std::min(y0, at.y + o.y);
        x1 = std::max(x1, at.x + o.x + g->w), y1 = std::max(y1, at.y + o.y + g->h);
      }
    std::vector<std::pair<SDL_Surface*, SDL_Point>> layers;
    // Moves the box's corner to (0, 0), as the mask has no negative coordinates. Layers share the
    // glyph surfaces without owning them.
    for (const auto& [g, at] : glyphs)
      for (const SDL_Point& o : outline) layers.push_back({g, {at.x + o.x - x0, at.y + o.y - y0}});
    if (SDL_Surface* mask = OutlineMask(layers, x1 - x0, y1 - y0)) {
      piece.outline.texture = SDL_CreateTextureFromSurface(renderer_, mask);
      if (piece.outline.texture) SDL_SetTextureBlendMode(piece.outline.texture, SDL_BLENDMODE_BLEND);
      // Undoes that shift, so the outline lines up with the parts: -1 and -9 in the example above.
      piece.outline.x = x0;
      piece.outline.top = y0;
      piece.outline.width = mask->w;
      piece.outline.height = mask->h;
      SDL_FreeSurface(mask);
    }
  }
  // Freed only now, as the layers of the mask pointed to these same surfaces.
  for (auto& [g, at] : glyphs) SDL_FreeSurface(g);
  return piece;
}

void TextRenderer::EndFrame() {
  ++frame_;
  // The sweep runs every 30th frame at most. A piece last used in frame 10 is still kept at 300,
  // being 290 frames old, and goes at 330.
  if (pieces_.size() <= kKeep || frame_ % 30 != 0) return;
  for (auto it = pieces_.begin(); it != pieces_.end();) {
    if (frame_ - it->second.lastUsed > kIdleFrames) {
      // Counted before FreePiece, which empties the parts.
      texturesDestroyed_ += int64_t(it->second.parts.size()) + (it->second.outline.texture ? 1 : 0);
      FreePiece(it->second);
      it = pieces_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
