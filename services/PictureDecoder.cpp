/*
 * Tests picture bytes by actually decoding them with SDL_image, and picks a file ending from their
 * signature without a full decode.
 */
#include "services/PictureDecoder.h"

#include <SDL_image.h>

namespace {
SDL_RWops* Open(const std::string& bytes) {
  // The stream reads the string's own memory without copying it, so bytes must outlive the stream.
  return SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
}
}  // namespace

bool PictureDecoder::Decode(const std::string& bytes, Size& size, std::string& why) {
  if (bytes.empty()) {
    why = "the picture is empty";
    return false;
  }
  SDL_RWops* rw = Open(bytes);
  // The 1 makes IMG_Load_RW close the stream even when decoding fails, so only the surface is left
  // to free.
  SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!surface || surface->w <= 0 || surface->h <= 0) {
    if (surface) SDL_FreeSurface(surface);
    why = std::string("the picture cannot be decoded (") + IMG_GetError() + ")";
    return false;
  }
  size = {surface->w, surface->h};
  SDL_FreeSurface(surface);
  return true;
}

std::string PictureDecoder::Extension(const std::string& bytes) {
  SDL_RWops* rw = Open(bytes);
  if (!rw) return "img";
  std::string ext = IMG_isPNG(rw)    ? "png"
                    : IMG_isJPG(rw)  ? "jpg"
                    : IMG_isWEBP(rw) ? "webp"
                    : IMG_isGIF(rw)  ? "gif"
                    : IMG_isSVG(rw)  ? "svg"
                    : IMG_isBMP(rw)  ? "bmp"
                                     : "img";
  SDL_RWclose(rw);
  return ext;
}
