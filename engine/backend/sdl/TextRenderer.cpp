/*
 * Turns text into cached white textures, looked up by everything that changes their look. Get
 * builds a key and calls Render only on a miss; Render splits the text into segments and lays them
 * out left to right. Get stamps the piece with the frame counter that EndFrame advances, and
 * EndFrame uses those stamps to evict. A returned reference therefore holds only until an EndFrame
 * that drops the piece.
 */
#include "engine/backend/sdl/TextRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/Localization.h"

namespace engine {

namespace {
constexpr int64_t kIdleFrames = 300;
constexpr size_t kKeep = 256;

void FreePiece(TextRenderer::Piece& p) {
  for (auto& part : p.parts)
    if (part.texture) SDL_DestroyTexture(part.texture);
  p.parts.clear();
}
}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer, FontLibrary& fonts) : renderer_(renderer), fonts_(fonts) {}

TextRenderer::~TextRenderer() {
  for (auto& [key, p] : pieces_) FreePiece(p);
}

// The text goes last in the key, so its content cannot run into the other fields: 32 pixels, bold,
// left to right starts "32b>".
const TextRenderer::Piece& TextRenderer::Get(std::string_view text, int pixels, bool bold, bool rtlParagraph,
                                             std::string_view preferredFace) {
  std::string key;
  key.reserve(text.size() + preferredFace.size() + 16);
  key += std::to_string(pixels);
  key += bold ? 'b' : 'r';
  key += rtlParagraph ? '<' : '>';
  key += preferredFace;
  key += '\x1e';
  key += Localization::SelectedLocale().code;  // the language decides between the CJK faces
  key += '\x1f';
  key += text;
  auto it = pieces_.find(key);
  if (it == pieces_.end())
    it = pieces_.emplace(std::move(key), Render(text, pixels, bold, rtlParagraph, preferredFace)).first;
  // Stamped on hits and misses alike, so a new piece is not taken for an idle one.
  it->second.lastUsed = frame_;
  return it->second;
}

TextRenderer::Piece TextRenderer::Render(std::string_view text, int pixels, bool bold, bool rtlParagraph,
                                         std::string_view preferredFace) {
  Piece piece;
  fonts_.LineMetrics(pixels, &piece.ascent, &piece.descent);
  std::vector<int> chain = fonts_.Chain(preferredFace);
  auto segments = FontLibrary::VisualOrder(fonts_.Split(text, chain, rtlParagraph ? 1 : 0), rtlParagraph);
  int x = 0;
  for (const FontLibrary::Segment& s : segments) {
    Part part;
    part.rtl = s.rtl;
    part.x = x;
    TTF_Font* font = fonts_.Open(s.face, bold, pixels);
    if (font) {
      // Direction is state kept on the font, so it is set before both measuring and rendering.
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
        SDL_FreeSurface(surface);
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
    x = part.width;
    piece.parts.push_back(part);
  }
  piece.width = x;
  return piece;
}

// Sweeps every 30th frame, and only above kKeep pieces. A piece last used in frame 10 survives the
// sweep at 300 (290 idle) and goes at 330 (320 idle).
void TextRenderer::EndFrame() {
  ++frame_;
  if (pieces_.size() <= kKeep || frame_ % 30 != 0) return;
  for (auto it = pieces_.begin(); it != pieces_.end();) {
    if (frame_ - it->second.lastUsed > kIdleFrames) {
      // Counted first, because FreePiece empties the parts.
      texturesDestroyed_ += int64_t(it->second.parts.size());
      FreePiece(it->second);
      it = pieces_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
