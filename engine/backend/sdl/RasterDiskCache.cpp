/*
 * Keeps pictures as files across runs: Store packs a surface behind a fixed header and renames it
 * into place, and Load finds it by name, checks header, size and checksum, and hands back a
 * surface. Both need the same Key, because the file name and the header checks come from it. After
 * a store the folder is trimmed by file time, which Load refreshes on a hit. The counters and
 * flags are shared under one mutex, while reading and writing of pictures goes on outside it.
 */
#include "engine/backend/sdl/RasterDiskCache.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/Debug.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr char kMagic[8] = {'B', 'S', 'P', 'I', 'C', 'T', '1', '\0'};
constexpr const char* kExtension = ".picture";
// No picture is larger than the sprites' largest raster.
constexpr uint32_t kMaxSide = 4096;
// A temporary file this old was left by a writer that died.
constexpr auto kStaleTemp = std::chrono::minutes(10);

// Written and read as raw bytes, so the field order and sizes are the file format. The fields add
// up to 64 with no padding: 8 + 6 × 4 + 2 × 8 + 8 + 8. Numbers are in the machine's own byte
// order.
struct Header {
  char magic[8];
  uint32_t headerBytes;
  uint32_t format;
  uint32_t keyWidth, keyHeight;  // the size asked for
  uint32_t width, height;        // the picture's own (the rasteriser keeps the SVG's proportions)
  uint64_t contentHash, contentSize;
  uint64_t pixelHash;
  uint8_t unused[8];
};
static_assert(sizeof(Header) == 64);

// Each step can be undone (a shift-xor, or a multiplication by an odd number), so two different
// inputs never give the same output.
uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // Without a usable HOME the user database is asked. The sysconf answer may be -1, hence the
  // fixed buffer size as a fallback.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? size_t(size) : 16384u, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  // getpwuid_r can succeed and still find no entry, so an empty path is a possible answer and
  // DefaultFolder has to test for it.
  return {};
}

std::string Hex(uint64_t v) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

bool IsPicture(const fs::path& p) {
  return p.extension() == kExtension;
}
bool IsTemp(const fs::path& p) {
  return p.filename().string().rfind(".tmp-", 0) == 0;
}

// The surface's pixels, rows one after another.
std::vector<uint8_t> Packed(SDL_Surface* s) {
  std::vector<uint8_t> out(size_t(s->w) * size_t(s->h) * 4);
  // A surface that cannot be locked gives an empty vector, which Store takes as nothing to write.
  if (SDL_LockSurface(s) != 0) return {};
  // Copied row by row because a surface's pitch may be larger than width × 4; the file holds no
  // such padding, so Load can work out its exact size.
  for (int y = 0; y < s->h; ++y)
    std::memcpy(out.data() + size_t(y) * size_t(s->w) * 4,
                static_cast<const uint8_t*>(s->pixels) + y * s->pitch, size_t(s->w) * 4);
  SDL_UnlockSurface(s);
  return out;
}

}  // namespace

// The disk is not touched here; the folder is created by the first Store that gets as far as
// writing.
RasterDiskCache::RasterDiskCache(fs::path folder, uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {}

fs::path RasterDiskCache::DefaultFolder() {
  if (const char* dir = std::getenv("BALLSORT_CACHE_DIR")) {
    if (!*dir) return {};
    return fs::path(dir) / "pictures";
  }
  // XDG says a relative XDG_CACHE_HOME is invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "ballsort" / "pictures";
  const fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".cache" / "ballsort" / "pictures";
}

// Names files and checks pixels, so any change to the result makes every file already stored miss
// or fail its checksum. For 45 bytes the loops take 32, then 8, and the last 5 go in as a padded
// word.
uint64_t RasterDiskCache::Hash(const void* data, size_t size, uint64_t seed) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h = Mix(seed ^ (uint64_t(size) * 0x9e3779b97f4a7c15ull));
  // Four lanes, so the multiplications of neighbouring words overlap.
  uint64_t lanes[4] = {h, h ^ 0x6a09e667f3bcc908ull, h ^ 0xbb67ae8584caa73bull, h ^ 0x3c6ef372fe94f82bull};
  while (size >= 32) {
    for (int i = 0; i < 4; ++i) {
      uint64_t w;
      // memcpy lets the data start at any address; a plain 64-bit read would need alignment.
      std::memcpy(&w, p + 8 * i, 8);
      lanes[i] = (lanes[i] ^ w) * 0x9e3779b97f4a7c15ull;
      lanes[i] ^= lanes[i] >> 29;
    }
    p += 32;
    size -= 32;
  }
  for (int i = 0; i < 4; ++i) h = Mix(h ^ lanes[i]) * 0x9e3779b97f4a7c15ull;
  while (size >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = Mix(h ^ w);
    p += 8;
    size -= 8;
  }
  if (size > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, size);
    // At most seven bytes are left here, so their count fits into the top byte of the word.
    h = Mix(h ^ w ^ (uint64_t(size) << 56));
  }
  return Mix(h);
}

RasterDiskCache::Key RasterDiskCache::KeyOf(const std::string& svg, int width, int height) {
  return {Hash(svg.data(), svg.size()), svg.size(), width, height};
}

bool RasterDiskCache::enabled() const {
  std::lock_guard lock(mutex_);
  // disabled_ is not cleared again, so after one failed write Load misses too for the rest of this
  // object's life.
  return !folder_.empty() && !disabled_;
}

int64_t RasterDiskCache::hits() const {
  std::lock_guard lock(mutex_);
  return hits_;
}

int64_t RasterDiskCache::stores() const {
  std::lock_guard lock(mutex_);
  return stores_;
}

fs::path RasterDiskCache::FileOf(const Key& key) const {
  // A hash of 0xab at 128 by 64 gives 00000000000000ab-128x64.picture. contentSize is not part of
  // the name; Load compares it with the header instead.
  return folder_ / (Hex(key.contentHash) + "-" + std::to_string(key.width) + "x" +
                    std::to_string(key.height) + kExtension);
}

SDL_Surface* RasterDiskCache::Load(const Key& key, Uint32 format) {
  if (!enabled() || key.width <= 0 || key.height <= 0) return nullptr;
  const fs::path file = FileOf(key);
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return nullptr;  // not kept yet
  std::string problem;
  SDL_Surface* s = nullptr;
  Header h{};
  struct stat st {};
  // The checks run from cheap to costly, and each relies on those before it: the sides are bounded
  // and matched with the file's length before a surface or a pixel buffer of that size is
  // allocated.
  if (fstat(fileno(in), &st) != 0 || std::fread(&h, sizeof h, 1, in) != 1 ||
      std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.headerBytes != sizeof(Header)) {
    problem = "it is not a picture of this game";
  } else if (h.keyWidth != uint32_t(key.width) || h.keyHeight != uint32_t(key.height) ||
             h.contentHash != key.contentHash || h.contentSize != key.contentSize) {
    problem = "it was made for another picture";
  } else if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide ||
             uint64_t(st.st_size) != sizeof(Header) + uint64_t(h.width) * h.height * 4) {
    problem = "its size is wrong";
  } else if (SDL_BITSPERPIXEL(h.format) != 32 || SDL_ISPIXELFORMAT_FOURCC(h.format) ||
             !(s = SDL_CreateRGBSurfaceWithFormat(0, int(h.width), int(h.height), 32, h.format))) {
    problem = "its pixel format is not one SDL draws";
  } else {
    const size_t row = size_t(h.width) * 4, pixelBytes = row * h.height;
    std::vector<uint8_t> pixels(pixelBytes);
    if (std::fread(pixels.data(), 1, pixelBytes, in) != pixelBytes) {
      problem = "it is cut short";
    } else if (Hash(pixels.data(), pixels.size()) != h.pixelHash) {
      // The pixels are read into a buffer first and reach the surface only once their hash agrees.
      problem = "its pixels do not match their checksum";
    } else {
      for (uint32_t y = 0; y < h.height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, pixels.data() + y * row, row);
    }
  }
  std::fclose(in);
  if (!problem.empty()) {
    if (s) SDL_FreeSurface(s);
    Debug::Log("picture cache: " + file.string() + " is damaged (" + problem +
               "); the picture is made again");
    // Removing the file turns later loads into plain misses until Store writes it again. A failure
    // to remove it is ignored.
    std::error_code ec;
    fs::remove(file, ec);
    return nullptr;
  }
  // The file keeps the format the picture was stored in, so a caller asking for another gets a
  // converted copy and the first surface is freed.
  if (s->format->format != format) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, format, 0);
    SDL_FreeSurface(s);
    s = converted;
    if (!s) return nullptr;
  }
  // The file was used: it is among the last to be let go.
  std::error_code ec;
  // The modification time serves as the time of last use, which KeepUnderLimit sorts by. If it
  // cannot be set the hit still counts.
  fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
  std::lock_guard lock(mutex_);
  ++hits_;
  return s;
}

void RasterDiskCache::Store(const Key& key, SDL_Surface* picture) {
  // The casts to unsigned turn a negative side into a huge one, so it is refused by the same
  // comparison.
  if (!picture || picture->format->BytesPerPixel != 4 || uint32_t(picture->w) > kMaxSide ||
      uint32_t(picture->h) > kMaxSide || int64_t(picture->w) * picture->h < kMinPixels || !enabled())
    return;
  std::vector<uint8_t> pixels = Packed(picture);
  if (pixels.empty()) return;
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.headerBytes = sizeof(Header);
  h.format = picture->format->format;
  h.keyWidth = uint32_t(key.width);
  h.keyHeight = uint32_t(key.height);
  h.width = uint32_t(picture->w);
  h.height = uint32_t(picture->h);
  h.contentHash = key.contentHash;
  h.contentSize = key.contentSize;
  h.pixelHash = Hash(pixels.data(), pixels.size());

  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    Disable(ec.message());
    return;
  }
  const fs::path file = FileOf(key);
  int64_t n;
  {
    std::lock_guard lock(mutex_);
    // The process id and this counter together keep threads and running processes from writing to
    // the same temporary file.
    n = ++temps_;
  }
  const fs::path temp = folder_ / (".tmp-" + std::to_string(getpid()) + "-" + std::to_string(n));
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    Disable(std::strerror(errno));
    return;
  }
  bool ok = std::fwrite(&h, sizeof h, 1, out) == 1 &&
            std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  ok = std::fflush(out) == 0 && ok;
  // errno is kept before fclose can overwrite it. A failure that shows up in fclose or in the
  // rename leaves this at 0 and gets the general message below.
  const int error = ok ? 0 : errno;
  ok = std::fclose(out) == 0 && ok;
  if (ok) {
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces an older file in one step.
    fs::rename(temp, file, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(temp, ec);
    Disable(error ? std::strerror(error) : "a picture could not be written whole");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ++stores_;
    bytes_ += sizeof(Header) + pixels.size();
  }
  // Called after the lock above is released, as KeepUnderLimit takes the same non-recursive mutex
  // itself.
  KeepUnderLimit();
}

void RasterDiskCache::Disable(const std::string& why) {
  {
    std::lock_guard lock(mutex_);
    // Whichever thread sets the flag first writes the warning; later callers leave here. The
    // logging itself happens outside the lock.
    if (disabled_) return;
    disabled_ = true;
  }
  Debug::LogWarning("picture cache: " + folder_.string() + " cannot be written (" + why +
                    "); pictures are made afresh each run");
}

void RasterDiskCache::KeepUnderLimit() {
  std::lock_guard lock(mutex_);
  struct Found {
    fs::path path;
    fs::file_time_type time;
    uint64_t bytes;
  };
  // The first look counts what earlier runs left; after that the count is kept up as files are added.
  if (scanned_ && bytes_ <= maxBytes_) return;
  std::vector<Found> files;
  uint64_t total = 0;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code e;
    const fs::path p = it->path();
    const auto time = it->last_write_time(e);
    // An entry may vanish or be unreadable while the folder is walked; it is passed over and not
    // counted.
    if (e) continue;
    if (IsTemp(p)) {
      if (now - time > kStaleTemp) fs::remove(p, e);
      continue;
    }
    if (!IsPicture(p)) continue;
    const uint64_t bytes = it->file_size(e);
    if (e) continue;
    files.push_back({p, time, bytes});
    total += bytes;
  }
  scanned_ = true;
  // The fresh total replaces the running count, so files added or removed by other processes are
  // taken into account here.
  bytes_ = total;
  if (bytes_ <= maxBytes_) return;
  std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
  for (const Found& f : files) {
    // Trimming goes on to three quarters of the limit, so the next store does not trigger it
    // again: with 256 MiB it stops at 192 MiB or less.
    if (bytes_ <= maxBytes_ / 4 * 3) break;
    std::error_code e;
    if (fs::remove(f.path, e)) bytes_ -= f.bytes;
  }
}

}  // namespace engine
