#pragma once
// An off-screen picture drawn by SDL's software renderer, the size of a phone screen: the engine's
// screen size is set to match, so a frame drawn into it is laid out as on that phone.
#include <SDL.h>

#include "engine/Screen.h"

struct SoftwareTarget {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  SoftwareTarget(int w, int h) {
    engine::Screen::SetResolution(w, h);
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~SoftwareTarget() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;
};
