#pragma once
// Rasterises SVG pictures into surfaces, here and now or on worker threads of its own, so that the
// frame thread never waits for a large one (the background takes longer than a frame). Each job
// looks in the disk cache first and leaves what it rasterised there. Queued jobs run smallest
// first: a ball is ready within a frame even while a background is being made.
#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/backend/sdl/RasterDiskCache.h"

namespace engine {

class SvgRasterizer {
 public:
  struct Job {
    std::string file;                        // names the picture
    std::shared_ptr<const std::string> svg;  // the file's bytes
    int width = 0, height = 0;
  };
  struct Result {
    std::string file;
    int width = 0, height = 0;
    SDL_Surface* surface = nullptr;  // the taker's to free; null when it could not be rasterised
    bool opaque = false;             // no pixel lets anything behind show
    bool fromDisk = false;
    std::string error;  // why there is no surface
  };

  // One job, on the calling thread. `disk` may be null; `format` is the surface's pixel format.
  static Result Rasterise(const Job& job, RasterDiskCache* disk, Uint32 format);
  // The 32-bit format with alpha the renderer takes its textures in most directly.
  static Uint32 TextureFormatOf(SDL_Renderer* renderer);

  // `threads` workers (at least one), with an optional disk cache that outlives them.
  SvgRasterizer(RasterDiskCache* disk, Uint32 format, int threads);
  ~SvgRasterizer();  // drops what is queued and waits for the jobs under way
  SvgRasterizer(const SvgRasterizer&) = delete;
  SvgRasterizer& operator=(const SvgRasterizer&) = delete;

  // Queues a job unless the same picture at the same size is queued or under way.
  void Request(Job job);
  // Drops a queued job that has not started (a size nobody wants any more).
  void Cancel(const std::string& file, int width, int height);
  // What finished since the last call.
  std::vector<Result> TakeDone();
  // Jobs queued, under way, or finished and not yet taken.
  int pending() const;
  // The number of workers this machine is given: one, or two where there are cores to spare.
  static int DefaultThreads();

 private:
  using Key = std::tuple<std::string, int, int>;
  void Work();

  RasterDiskCache* disk_;
  const Uint32 format_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::pair<int64_t, Job>> queue_;  // (order asked, job)
  std::set<Key> wanted_;                        // queued or under way
  int running_ = 0;
  int64_t asked_ = 0;
  std::vector<Result> done_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine
