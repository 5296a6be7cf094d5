#pragma once
// The drawing of one frame as a list of renderer commands, played into the renderer once the frame
// is complete. Two lists can be compared, so a frame that would draw exactly what the last one drew
// need not be drawn (and presented) again: an idle board then costs no drawing at all.
//
// Textures are told apart by address, so a list also keeps a count of the textures destroyed before
// it was made: where that count moved, an address may now name another picture and the lists are
// never the same.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/backend/sdl/TextureVariants.h"

namespace engine {

class LayerCache;

class DrawList {
 public:
  // Starts a frame of `width` x `height` pixels cleared to `background`.
  void Begin(int width, int height, SDL_Color background, int64_t texturesDestroyed);

  // The clip rectangle for what follows; null: none.
  void Clip(const SDL_Rect* rect);
  // A texture's `src` (null: all of it) into `dst`, tinted by `tint`, mirrored by `flip`. Of a `src`
  // given, only the texels that reach the output are kept, where the whole copy would put them.
  void Copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, int flip, SDL_Color tint,
            SDL_BlendMode blend);
  // Triangles; `tint` is the texture's own colour modulation (the vertices carry theirs).
  void Geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                int indexCount, SDL_Color tint, SDL_BlendMode blend);
  void FillRect(const SDL_FRect& rect, SDL_Color color);
  void OutlineRect(const SDL_FRect& rect, SDL_Color color);
  // What is drawn between the two (a UI canvas) is one layer, which may be kept as one picture.
  void BeginLayer();
  void EndLayer();

  // Whether playing this list would draw exactly what playing `other` drew.
  bool SameAs(const DrawList& other) const;
  // With `variants`, tinted, stretched and mirrored copies, and what lies beneath a screen-sized
  // shade, are drawn from ready-made variants where there are some, and with `layers` too, layers
  // that stay the same from their pictures: the same picture (within a level or two of rounding),
  // only faster.
  void Play(SDL_Renderer* renderer, TextureVariants* variants = nullptr, LayerCache* layers = nullptr) const;
  // Draws the commands over what the renderer holds (no clearing, nothing ready-made).
  void PlayOver(SDL_Renderer* renderer) const;
  // A list of the commands [from, to) (same size and textures).
  DrawList Slice(size_t from, size_t to) const;
  // The boxes the commands draw in (rows that touch make one box); none where keeping them as a
  // picture would not pay (they cover most of the output, or blend otherwise than over it).
  std::vector<SDL_Rect> Boxes() const;
  int commandCount() const { return int(commands_.size()); }

 private:
  enum class Kind : uint8_t { Clip, NoClip, Copy, CopyAll, Geometry, Fill, Outline, Layer, LayerEnd };
  // Plain numbers only, so that two commands compare member by member.
  struct Command {
    Kind kind = Kind::NoClip;
    SDL_Texture* texture = nullptr;
    int blend = 0, flip = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    int x = 0, y = 0, w = 0, h = 0;        // source or clip rectangle
    float dx = 0, dy = 0, dw = 0, dh = 0;  // destination
    int firstVertex = 0, vertices = 0, firstIndex = 0, indices = 0;
    bool operator==(const Command&) const = default;
  };
  static void Tint(Command& c, SDL_Color color);
  // Whether the command's destination covers the whole output.
  bool Covers(const Command& c) const;
  // The variant of a copy, at the size it lands on, through `look`; null: none ready.
  SDL_Texture* CopyVariant(TextureVariants& variants, const Command& c, const TextureVariants::Look& look,
                           bool* opaque) const;
  // Draws one command from `texture`: its own, or a `variant` (drawn whole and as it is; `opaque`:
  // without blending). Fills and outlines are seen `through` a shade if one is given.
  void DrawCommand(SDL_Renderer* renderer, const Command& c, SDL_Texture* texture, bool variant, bool opaque,
                   const SDL_Vertex* vertices, const TextureVariants::Look* through) const;

  int width_ = 0, height_ = 0;
  SDL_Color background_{0, 0, 0, 255};
  int64_t texturesDestroyed_ = -1;
  std::vector<Command> commands_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
