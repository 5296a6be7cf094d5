#pragma once
// Rasterised pictures kept on disk between runs, so a start or a window size seen before needs no
// rasterising: one file per picture, named after a hash of the SVG's bytes and the pixel size, in
// the game's cache folder ($BALLSORT_CACHE_DIR, else $XDG_CACHE_HOME/ballsort, else
// ~/.cache/ballsort; BALLSORT_CACHE_DIR set to nothing turns the cache off), under pictures/.
//
// A file holds its key and a checksum of its pixels: one that is damaged, cut short or made for
// other bytes is ignored (one log line) and written again. Files are written whole under a temporary
// name and then renamed, so a reader never sees half of one. A folder that cannot be written means
// no cache for the run, said once. The folder is kept under a size limit by letting go of the
// pictures used least recently. Safe to use from several threads.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace engine {

class RasterDiskCache {
 public:
  struct Key {
    uint64_t contentHash = 0;  // Hash() of the SVG's bytes
    uint64_t contentSize = 0;  // their count
    int width = 0, height = 0;
  };

  static constexpr uint64_t kDefaultMaxBytes = 256ull << 20;
  // Pictures smaller than this are quicker to rasterise than to look for, and are not kept.
  static constexpr int kMinPixels = 96 * 96;

  // An empty folder: no cache (every Load misses, Store does nothing).
  explicit RasterDiskCache(std::filesystem::path folder, uint64_t maxBytes = kDefaultMaxBytes);

  // Where the game keeps its pictures: see above. Empty when the cache is turned off or there is no
  // home folder.
  static std::filesystem::path DefaultFolder();
  // A 64-bit hash of bytes (not for secrets: it names and checks cache files).
  static uint64_t Hash(const void* data, size_t size, uint64_t seed = 0);
  static Key KeyOf(const std::string& svg, int width, int height);

  // The picture stored for the key, as a new surface of `format` (a 32-bit format), or null when
  // there is none or it does not pass its checks.
  SDL_Surface* Load(const Key& key, Uint32 format);
  // Stores the 32-bit picture made for the key (the rasteriser keeps the SVG's proportions, so it may
  // be a pixel off the key's size). Small pictures and a cache that cannot be written are skipped.
  void Store(const Key& key, SDL_Surface* picture);

  bool enabled() const;
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path FileOf(const Key& key) const;
  int64_t hits() const;
  int64_t stores() const;

 private:
  void Disable(const std::string& why);
  void KeepUnderLimit();

  const std::filesystem::path folder_;
  const uint64_t maxBytes_;
  mutable std::mutex mutex_;
  bool disabled_ = false;
  bool scanned_ = false;
  uint64_t bytes_ = 0;  // in the folder, once scanned
  int64_t hits_ = 0, stores_ = 0, temps_ = 0;
};

}  // namespace engine
