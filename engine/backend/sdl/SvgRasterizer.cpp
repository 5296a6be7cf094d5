/*
 * Turns SVG bytes into surfaces of one pixel format, either directly through Rasterise or on
 * worker threads that call it. Request puts a job in queue_, Work takes it out and leaves the
 * outcome in done_, and TakeDone hands that to the caller, who then owns the surfaces. One mutex
 * guards the queue, the results and the set of wanted sizes, and is released while a picture is
 * drawn.
 */
#include "engine/backend/sdl/SvgRasterizer.h"

#include <SDL_image.h>

#include <algorithm>

namespace engine {

namespace {

// A format without an alpha mask is opaque by definition. One with alpha but not four bytes per
// pixel is reported as not opaque without a look at its pixels.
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

}  // namespace

SvgRasterizer::Result SvgRasterizer::Rasterise(const Job& job, RasterDiskCache* disk, Uint32 format) {
  Result r;
  r.file = job.file;
  r.width = job.width;
  r.height = job.height;
  if (!job.svg) {
    r.error = "the file is missing or cannot be read";
    return r;
  }
  // The key comes from the bytes and the size, not the file name.
  const RasterDiskCache::Key key = RasterDiskCache::KeyOf(*job.svg, job.width, job.height);
  if (disk) r.surface = disk->Load(key, format);
  r.fromDisk = r.surface != nullptr;
  if (!r.surface) {
    // SDL reads this memory in place, so the job must keep its bytes until the stream is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(job.svg->data(), int(job.svg->size()));
    SDL_Surface* drawn = rw ? IMG_LoadSizedSVG_RW(rw, job.width, job.height) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!drawn) {
      r.error = std::string("it is not a picture SDL2_image can read (") + IMG_GetError() + ")";
      return r;
    }
    r.surface = drawn->format->format == format ? drawn : SDL_ConvertSurfaceFormat(drawn, format, 0);
    // Frees the first surface after a conversion, and also when the conversion failed and gave
    // null.
    if (r.surface != drawn) SDL_FreeSurface(drawn);
    if (!r.surface) {
      r.error = std::string("its pixels cannot be converted (") + SDL_GetError() + ")";
      return r;
    }
    if (disk) disk->Store(key, r.surface);
  }
  r.opaque = IsOpaque(r.surface);
  return r;
}

Uint32 SvgRasterizer::TextureFormatOf(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) {
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      const Uint32 f = info.texture_formats[i];
      // Takes the first match in the renderer's own list, passing over FOURCC formats such as YUV.
      if (!SDL_ISPIXELFORMAT_FOURCC(f) && SDL_BITSPERPIXEL(f) == 32 && SDL_ISPIXELFORMAT_ALPHA(f)) return f;
    }
  }
  return SDL_PIXELFORMAT_ARGB8888;
}

int SvgRasterizer::DefaultThreads() {
  // This may be 0 when the count is unknown, which gives one worker.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores >= 4 ? 2 : 1;
}

SvgRasterizer::SvgRasterizer(RasterDiskCache* disk, Uint32 format, int threads)
    : disk_(disk), format_(format) {
  // The threads start using the other members at once; threads_ is declared last, so those are
  // already constructed.
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
}

SvgRasterizer::~SvgRasterizer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that a worker between testing the condition and going to sleep cannot
    // miss it. The joins come after the lock is released, because a busy worker needs it to hand
    // in its result.
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  for (Result& r : done_)
    if (r.surface) SDL_FreeSurface(r.surface);
}

void SvgRasterizer::Request(Job job) {
  {
    std::lock_guard lock(mutex_);
    // The key leaves wanted_ when its job finishes, so the same size can be queued again even
    // before its result is taken.
    if (stop_ || !wanted_.insert({job.file, job.width, job.height}).second) return;
    queue_.emplace_back(asked_++, std::move(job));
  }
  wake_.notify_one();
}

void SvgRasterizer::Cancel(const std::string& file, int width, int height) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const auto& q) {
    return q.second.width == width && q.second.height == height && q.second.file == file;
  });
  // A job under way is not in the queue, so it runs on and its key stays wanted until Work removes
  // it.
  if (it == queue_.end()) return;
  queue_.erase(it);
  wanted_.erase({file, width, height});
}

std::vector<SvgRasterizer::Result> SvgRasterizer::TakeDone() {
  std::lock_guard lock(mutex_);
  std::vector<Result> out;
  out.swap(done_);
  return out;
}

int SvgRasterizer::pending() const {
  std::lock_guard lock(mutex_);
  return int(queue_.size()) + running_ + int(done_.size());
}

void SvgRasterizer::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    // The smallest picture first, and among equals the one asked for first.
    auto next = std::min_element(queue_.begin(), queue_.end(), [](const auto& a, const auto& b) {
      // Compares areas, so 64 by 64 (4096) goes before 512 by 256 (131072) even if asked for
      // later.
      const int64_t pa = int64_t(a.second.width) * a.second.height,
                    pb = int64_t(b.second.width) * b.second.height;
      return pa != pb ? pa < pb : a.first < b.first;
    });
    Job job = std::move(next->second);
    queue_.erase(next);
    ++running_;
    // Drawing without the lock lets Request, Cancel and TakeDone go on meanwhile.
    lock.unlock();
    Result r = Rasterise(job, disk_, format_);
    lock.lock();
    // These updates share one hold of the lock, so pending() never sees the job missing or counted
    // twice.
    --running_;
    wanted_.erase({job.file, job.width, job.height});
    done_.push_back(std::move(r));
  }
}

}  // namespace engine
