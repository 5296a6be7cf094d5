#pragma once
// Texts as textures of one renderer: a piece of text at a pixel size becomes one texture per segment
// (see FontLibrary), rendered white so any colour can tint it, and kept while it is drawn. Pieces not
// drawn for a while are let go.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/FontLibrary.h"

namespace engine {

class TextRenderer {
 public:
  struct Part {
    SDL_Texture* texture = nullptr;  // nullptr: a box stands for characters no font could draw
    int x = 0;                       // from the left edge of the piece
    int top = 0;                     // from the baseline, negative upwards
    int width = 0, height = 0;
    bool rtl = false;
  };
  struct Piece {
    std::vector<Part> parts;  // left to right as seen
    Part outline;             // all parts at every outline offset, as one white picture (none: no texture)
    int width = 0;
    int ascent = 0, descent = 0;  // of the first face, for placing the baseline in a line
    int64_t lastUsed = 0;
  };

  TextRenderer(SDL_Renderer* renderer, FontLibrary& fonts);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // The piece drawn at `pixels` (its em size), for a paragraph read right to left or not; with
  // `outline`, its outline is the text at each of those offsets (pixels, y down).
  const Piece& Get(std::string_view text, int pixels, bool bold, bool rtlParagraph,
                   std::string_view preferredFace, const std::vector<SDL_Point>& outline = {});
  void EndFrame();
  int cachedPieces() const { return int(pieces_.size()); }
  // Textures let go so far (an address may since name another texture).
  int64_t texturesDestroyed() const { return texturesDestroyed_; }

 private:
  Piece Render(std::string_view text, int pixels, bool bold, bool rtlParagraph,
               std::string_view preferredFace, const std::vector<SDL_Point>& outline);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  std::unordered_map<std::string, Piece> pieces_;
  int64_t frame_ = 0;
  int64_t texturesDestroyed_ = 0;
};

}  // namespace engine
