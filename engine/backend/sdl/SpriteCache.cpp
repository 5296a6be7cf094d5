/*
 * Hands out a texture picture for a sprite at a scale, keyed by file and pixel size. Get answers
 * from finished entries, or else rasterises at once or queues the size in pending_ and returns the
 * nearest finished size. BeginFrame moves the workers' results through ready_ and upload_ into
 * entries_, and EndFrame advances the frame counter by which unwanted work and idle pictures are
 * dropped. A frame therefore runs BeginFrame, its Get calls, then EndFrame, and a returned Picture
 * should not be kept beyond it, since it points into its entry.
 */
#include "engine/backend/sdl/SpriteCache.h"

#include <algorithm>
#include <chrono>
#include <climits>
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
// Background work for a size not drawn for this many frames is dropped.
constexpr int64_t kUnwantedFrames = 2;

// Rounds up to a step: scale 1.5 gives log2 0.585, times 16 is 9.36, so step 10, which ScaleOfStep
// turns into about 1.54. The small subtraction keeps a scale that is already on a step from moving
// up one through float error, and the lower bound keeps log2 away from zero and negative scales.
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

// Time spent on the frame thread, added to a total when it ends.
class Stopwatch {
 public:
  explicit Stopwatch(double& total) : total_(total), start_(std::chrono::steady_clock::now()) {}
  ~Stopwatch() { total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  double& total_;
  std::chrono::steady_clock::time_point start_;
};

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
      // The nearest point of the inner square from 10 to 54; being more than r from it means
      // outside a rounded corner. Pixel (0, 0) is about 13.4 away and stays transparent, while (0,
      // 32) is 9.5 away and is edge.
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

SpriteCache::SpriteCache(SDL_Renderer* renderer, const Options& options)
    : renderer_(renderer), disk_(options.disk), format_(SvgRasterizer::TextureFormatOf(renderer)) {
  if (options.background)
    rasterizer_ = std::make_unique<SvgRasterizer>(
        disk_, format_, options.threads > 0 ? options.threads : SvgRasterizer::DefaultThreads());
}

// Must run while the renderer still exists, because SDL frees a renderer's textures along with it.
SpriteCache::~SpriteCache() {
  rasterizer_.reset();  // its workers stop before the results they hold are freed below
  for (SvgRasterizer::Result& r : ready_)
    if (r.surface) SDL_FreeSurface(r.surface);
  DropUpload(upload_);
  for (auto& [key, e] : entries_)
    for (const Tile& t : e.tiles) SDL_DestroyTexture(t.texture);
  if (standIn_) SDL_DestroyTexture(standIn_);
  if (white_) SDL_DestroyTexture(white_);
}

float SpriteCache::StepScale(float scale) {
  return ScaleOfStep(StepOf(scale));
}

// If the texture cannot be made it stays null and the next call tries again.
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

// The bytes are kept for the life of the cache, so a later change to the file is not seen. Sharing
// them lets a queued job hold them without a copy.
std::shared_ptr<const std::string> SpriteCache::SvgBytes(const Sprite& sprite) {
  const std::string key = sprite.path.string();
  if (auto it = files_.find(key); it != files_.end()) return it->second;
  std::ifstream in(sprite.path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream ss;
  ss << in.rdbuf();
  auto bytes = std::make_shared<const std::string>(ss.str());
  files_[key] = bytes;
  return bytes;
}

std::string SpriteCache::ProblemOf(const std::string* bytes) {
  if (!bytes) return "the file is missing or cannot be read";
  // Caught here rather than by the rasteriser, which draws whatever part of a broken file it
  // understands (often nothing) without a word.
  if (bytes->find("<svg") == std::string::npos || bytes->find("</svg>") == std::string::npos)
    return bytes->empty() ? "the file is empty" : "it is not a complete SVG picture";
  return {};
}

void SpriteCache::Broken(const std::string& name, const std::string& file, const std::string& problem) {
  if (!broken_.insert(file).second) return;
  Debug::LogError("sprite " + name + ": " + file + " cannot be drawn, " + problem +
                  "; a stand-in shape is shown instead");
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
  // The clamp is needed even after the cap above, since stepping rounds up: a side of 5000 capped
  // to scale 0.8192 steps to about 0.841, which would be 4204 pixels.
  const int w = std::clamp(int(std::lround(sprite.pixelSize.x * rasterScale)), 1, kMaxRasterSide);
  const int h = std::clamp(int(std::lround(sprite.pixelSize.y * rasterScale)), 1, kMaxRasterSide);
  Key key{file, w, h};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return Of(it->second);
  }
  auto waiting = pending_.find(key);
  if (waiting != pending_.end()) {
    // Renewing the frame number keeps EndFrame from cancelling a size that is still being asked
    // for.
    waiting->second = frame_;
    return FallbackFor(file, h);
  }
  // Only sizes neither made nor pending get here. The fourth within about 30 frames turns stepping
  // on for 300: new sizes at frames 100 to 103 set steppedUntil to 403. The size asked for at 103
  // is still exact; later calls use steps.
  if (!stepped) {
    if (frame_ - sizing.windowStart > 30) sizing = Sizing{frame_, 0, sizing.steppedUntil};
    if (++sizing.newSizes > 3) sizing.steppedUntil = frame_ + 300;
  }

  // The first sprite seen for a file supplies its name and height. The height is at least 1
  // because TakeIn divides by it.
  fileInfo_.try_emplace(file, FileInfo{sprite.name, std::max(1.0f, sprite.pixelSize.y)});
  std::shared_ptr<const std::string> bytes = SvgBytes(sprite);
  if (std::string problem = ProblemOf(bytes.get()); !problem.empty()) {
    Broken(sprite.name, file, problem);
    return StandIn();
  }
  SvgRasterizer::Job job{file, std::move(bytes), w, h};
  if (rasterizer_) {
    pending_.emplace(key, frame_);
    rasterizer_->Request(std::move(job));
    return FallbackFor(file, h);
  }
  Stopwatch clock(frameSeconds_);
  // With no time limit TakeIn makes all the bands in this call, so a missing entry afterwards
  // means that the file was marked broken.
  Upload now{SvgRasterizer::Rasterise(job, disk_, format_), {}, 0, true};
  TakeIn(now, std::chrono::steady_clock::time_point::max(), true);
  auto made = entries_.find(key);
  return made == entries_.end() ? StandIn() : Of(made->second);
}

void SpriteCache::DropUpload(Upload& u) {
  for (const Tile& t : u.tiles) SDL_DestroyTexture(t.texture);
  texturesDestroyed_ += int64_t(u.tiles.size());
  if (u.result.surface) SDL_FreeSurface(u.result.surface);
  u = Upload{};
}

// Resumes at u.row, so one picture can take several calls. It ends either with the upload still
// active and rows left, or with it reset after success or failure.
void SpriteCache::TakeIn(Upload& u, std::chrono::steady_clock::time_point until, bool first) {
  SvgRasterizer::Result& r = u.result;
  const FileInfo& info = fileInfo_[r.file];
  if (!r.surface) {
    // Broken comes before DropUpload, which resets the result that r refers to.
    Broken(info.sprite, r.file, r.error);
    DropUpload(u);
    return;
  }
  SDL_Surface* s = r.surface;
  // Bands hold about kTilePixels pixels: a 1000 by 1000 picture gets bands of 131 rows, seven full
  // ones and a last one of 83.
  const int band = int(std::max<int64_t>(1, kTilePixels / s->w));
  for (bool one = first; u.row < s->h && (one || std::chrono::steady_clock::now() < until); one = false) {
    const int rows = std::min(band, s->h - u.row);
    SDL_Texture* t = SDL_CreateTexture(renderer_, s->format->format, SDL_TEXTUREACCESS_STATIC, s->w, rows);
    if (!t ||
        SDL_UpdateTexture(t, nullptr, static_cast<const uint8_t*>(s->pixels) + int64_t(u.row) * s->pitch,
                          s->pitch) != 0) {
      if (t) SDL_DestroyTexture(t);
      Broken(info.sprite, r.file, std::string("no texture can be made of it (") + SDL_GetError() + ")");
      DropUpload(u);
      return;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    u.tiles.push_back({t, u.row, rows});
    u.row += rows;
  }
  if (u.row < s->h) return;
  if (!r.fromDisk) ++rasterisations_;
  ++texturesMade_;
  Entry& e = entries_[Key{r.file, r.width, r.height}];
  for (const Tile& t : e.tiles) SDL_DestroyTexture(t.texture);  // never there, but never leaked either
  texturesDestroyed_ += int64_t(e.tiles.size());
  e.tiles = std::move(u.tiles);
  e.width = s->w;
  e.height = s->h;
  e.scale = float(s->h) / info.pixelHeight;
  e.opaque = r.opaque;
  e.lastUsed = frame_;
  SDL_FreeSurface(s);
  // The surface is already freed, so the pointer is cleared before the upload is reset.
  r.surface = nullptr;
  u = Upload{};
}

SpriteCache::Picture SpriteCache::FallbackFor(const std::string& file, int height) {
  // The size nearest to the one wanted, a larger one where two are as near: drawn smaller it stays sharp.
  Entry* best = nullptr;
  int bestDistance = INT_MAX;
  // Keys sort by file first, so the lowest possible sizes find the start of this file's run.
  for (auto it = entries_.lower_bound(Key{file, INT_MIN, INT_MIN});
       it != entries_.end() && std::get<0>(it->first) == file; ++it) {
    // Doubling leaves room for a tie-break: for a wanted height of 100, 110 scores 20 and 90
    // scores 21, so the larger wins, yet 95 scores 11 and beats both.
    const int distance =
        std::abs(std::get<2>(it->first) - height) * 2 + (std::get<2>(it->first) < height ? 1 : 0);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &it->second;
    }
  }
  if (!best) return {};
  // Counts as use, so a size that is standing in is not dropped as idle.
  best->lastUsed = frame_;
  return Of(*best);
}

void SpriteCache::BeginFrame() {
  if (!rasterizer_) return;
  Stopwatch clock(frameSeconds_);
  for (SvgRasterizer::Result& r : rasterizer_->TakeDone()) ready_.push_back(std::move(r));
  const auto until = std::chrono::steady_clock::now() + kUploadPerFrame;
  bool first = true;
  size_t next = 0;
  while (first || std::chrono::steady_clock::now() < until) {
    // A job cancelled while already running still delivers its result; with its key gone from
    // pending_, it is discarded here.
    if (upload_.active &&
        !pending_.count(Key{upload_.result.file, upload_.result.width, upload_.result.height}))
      DropUpload(upload_);  // a size no longer drawn (the window kept being resized): not worth a texture
    if (!upload_.active) {
      if (next == ready_.size()) break;
      upload_ = Upload{std::move(ready_[next++]), {}, 0, true};
      continue;
    }
    // Copied before TakeIn, which clears the upload when it finishes.
    const Key key{upload_.result.file, upload_.result.width, upload_.result.height};
    TakeIn(upload_, until, first);
    first = false;
    if (upload_.active) break;  // its next band waits for the next frame
    pending_.erase(key);
  }
  // Removes only the results moved out above; the rest wait for the next frame.
  ready_.erase(ready_.begin(), ready_.begin() + long(next));
}

void SpriteCache::EndFrame() {
  worstFrameSeconds_ = std::max(worstFrameSeconds_, frameSeconds_);
  frameSeconds_ = 0;
  ++frame_;
  if (rasterizer_) {
    for (auto it = pending_.begin(); it != pending_.end();) {
      // A size last wanted in frame 10 is dropped at the end of frame 12, when the counter reaches
      // 13.
      if (frame_ - it->second > kUnwantedFrames) {
        rasterizer_->Cancel(std::get<0>(it->first), std::get<1>(it->first), std::get<2>(it->first));
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Looks once in 60 frames, and only above kKeep entries. It then drops every idle picture, even
  // if that leaves fewer than kKeep.
  if (entries_.size() <= kKeep || frame_ % 60 != 0) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kIdleFrames) {
      for (const Tile& t : it->second.tiles) SDL_DestroyTexture(t.texture);
      texturesDestroyed_ += int64_t(it->second.tiles.size());
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
