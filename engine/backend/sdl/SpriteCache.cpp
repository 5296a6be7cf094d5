#include "engine/backend/sdl/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/Debug.h"

namespace engine {

namespace {
constexpr float kStepsPerOctave = 16;
// Pictures not drawn for this many frames are let go once the cache holds more than kKeep of them.
constexpr int64_t kIdleFrames = 600;
constexpr size_t kKeep = 192;

int StepOf(float scale) {
  return int(std::ceil(std::log2(std::max(scale, 1e-4f)) * kStepsPerOctave - 1e-3f));
}
float ScaleOfStep(int step) {
  return std::exp2(float(step) / kStepsPerOctave);
}

SDL_Texture* ToTexture(SDL_Renderer* renderer, SDL_Surface* surface) {
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

bool IsOpaque(SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  if (f->BytesPerPixel != 4 || f->Amask == 0) return f->Amask == 0;
  if (SDL_LockSurface(s) != 0) return false;
  bool opaque = true;
  for (int y = 0; y < s->h && opaque; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      if ((row[x] & f->Amask) != f->Amask) {
        opaque = false;
        break;
      }
    }
  }
  SDL_UnlockSurface(s);
  return opaque;
}

// A rounded pink card with a dark cross: plainly not art, so a missing picture is noticed.
SDL_Surface* MakeStandIn() {
  const int n = 64;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  auto* px = static_cast<uint32_t*>(s->pixels);
  const int pitch = s->pitch / 4;
  const float r = 10;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      float cx = std::clamp(float(x) + 0.5f, r, n - r), cy = std::clamp(float(y) + 0.5f, r, n - r);
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      uint8_t R = 0, G = 0, B = 0, A = 0;
      if (d <= r) {
        bool edge = d > r - 4 || x < 4 || y < 4 || x >= n - 4 || y >= n - 4;
        bool cross = std::abs(x - y) < 3 || std::abs(x - (n - 1 - y)) < 3;
        if (edge || cross) {
          R = 120, G = 20, B = 90, A = 255;
        } else {
          R = 255, G = 105, B = 200, A = 220;
        }
      }
      px[y * pitch + x] = SDL_MapRGBA(s->format, R, G, B, A);
    }
  }
  return s;
}
}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}

SpriteCache::~SpriteCache() {
  for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
  if (standIn_) SDL_DestroyTexture(standIn_);
  if (white_) SDL_DestroyTexture(white_);
}

float SpriteCache::StepScale(float scale) {
  return ScaleOfStep(StepOf(scale));
}

SpriteCache::Picture SpriteCache::StandIn() {
  if (!standIn_) {
    if (SDL_Surface* s = MakeStandIn()) {
      standIn_ = ToTexture(renderer_, s);
      SDL_FreeSurface(s);
    }
  }
  return {standIn_, 64, 64, 1, true};
}

SDL_Texture* SpriteCache::white() {
  if (!white_) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) {
      SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
      white_ = ToTexture(renderer_, s);
      SDL_FreeSurface(s);
    }
  }
  return white_;
}

const std::string* SpriteCache::SvgBytes(const Sprite& sprite) {
  const std::string key = sprite.path.string();
  if (auto it = files_.find(key); it != files_.end()) return it->second.get();
  std::ifstream in(sprite.path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream ss;
  ss << in.rdbuf();
  auto bytes = std::make_unique<std::string>(ss.str());
  const std::string* raw = bytes.get();
  files_[key] = std::move(bytes);
  return raw;
}

SpriteCache::Picture SpriteCache::Get(const Sprite& sprite, float scale) {
  const std::string file = sprite.path.string();
  if (file.empty() || broken_.count(file)) return StandIn();
  // Never more pixels than the largest raster allows; a huge sprite is drawn from a smaller picture.
  const float maxSide = std::max(sprite.pixelSize.x, sprite.pixelSize.y);
  if (maxSide * scale > kMaxRasterSide) scale = kMaxRasterSide / maxSide;
  Sizing& sizing = sizing_[file];
  const bool stepped = frame_ < sizing.steppedUntil;
  const float rasterScale = stepped ? ScaleOfStep(StepOf(scale)) : scale;
  const int w = std::clamp(int(std::lround(sprite.pixelSize.x * rasterScale)), 1, kMaxRasterSide);
  const int h = std::clamp(int(std::lround(sprite.pixelSize.y * rasterScale)), 1, kMaxRasterSide);
  auto key = std::make_tuple(file, w, h);
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    const Entry& e = it->second;
    return {e.texture, e.width, e.height, e.scale, false, e.opaque};
  }
  if (!stepped) {
    if (frame_ - sizing.windowStart > 30) sizing = Sizing{frame_, 0, sizing.steppedUntil};
    if (++sizing.newSizes > 3) sizing.steppedUntil = frame_ + 300;
  }

  const std::string* bytes = SvgBytes(sprite);
  std::string problem;
  SDL_Surface* surface = nullptr;
  if (!bytes) {
    problem = "the file is missing or cannot be read";
  } else if (bytes->find("<svg") == std::string::npos || bytes->find("</svg>") == std::string::npos) {
    // Caught here rather than by the rasteriser, which draws whatever part of a broken file it
    // understands (often nothing) without a word.
    problem = bytes->empty() ? "the file is empty" : "it is not a complete SVG picture";
  } else {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
    surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!surface) problem = std::string("it is not a picture SDL2_image can read (") + IMG_GetError() + ")";
  }
  if (!surface) {
    Debug::LogError("sprite " + sprite.name + ": " + file + " cannot be drawn, " + problem +
                    "; a stand-in shape is shown instead");
    broken_.insert(file);
    return StandIn();
  }
  ++rasterisations_;
  Entry e;
  e.opaque = IsOpaque(surface);
  e.texture = ToTexture(renderer_, surface);
  e.width = surface->w;
  e.height = surface->h;
  e.scale = float(surface->h) / std::max(1.0f, sprite.pixelSize.y);
  e.lastUsed = frame_;
  SDL_FreeSurface(surface);
  if (!e.texture) {
    Debug::LogError("sprite " + sprite.name + ": no texture for " + file + " (" + SDL_GetError() + ")");
    broken_.insert(file);
    return StandIn();
  }
  entries_[key] = e;
  return {e.texture, e.width, e.height, e.scale, false, e.opaque};
}

void SpriteCache::EndFrame() {
  ++frame_;
  if (entries_.size() <= kKeep || frame_ % 60 != 0) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kIdleFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
