// Rasterised pictures kept on disk: a picture made once is read back the next time (same pixels), a
// change of the SVG's bytes or of the size makes a new one, a damaged file is noticed, said once and
// written again, a folder that cannot be written means no cache (said once) while pictures are still
// made, the folder stays under its size limit, and the folder follows the environment.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/backend/sdl/RasterDiskCache.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/backend/sdl/SvgRasterizer.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Four bytes a pixel, which Pixels() counts on when it copies s->w * 4 bytes of each row.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

// The fill goes into the bytes of the SVG and into the area around the circle, so another colour
// changes both the key and the pixels. The colours the tests pass are all seven characters long,
// so two such SVGs differ in content but never in length.
std::string Svg(const std::string& fill) {
  return R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">)"
         R"(<rect width="400" height="300" fill=")" +
         fill + R"("/><circle cx="200" cy="150" r="100" fill="#ffcc00"/></svg>)";
}

// Counts lines, not occurrences: a line holding the text twice adds one. The count runs from the
// last Debug::ClearCaptured().
int LogLinesWith(const std::string& text) {
  int n = 0;
  for (const LogLine& l : Debug::Captured()) n += l.text.find(text) != std::string::npos;
  return n;
}

// Copies row by row because a surface's pitch may be wider than its pixels. Leaving the padding
// out lets two surfaces with different pitches compare equal. A 200 x 150 picture gives 120000
// bytes. The surface must not be null.
std::vector<uint8_t> Pixels(SDL_Surface* s) {
  std::vector<uint8_t> out;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    out.insert(out.end(), row, row + s->w * 4);
  }
  return out;
}

class RasterDiskCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SdlRuntime::EnsureCore());
    Debug::SetEcho(false);
    Debug::ClearCaptured();
    // The process id keeps test programs running at the same time out of each other's folder.
    // Tests within one process share the name, so the folder is emptied before and after each. It
    // is not created here: the cache has to make it.
    dir_ = fs::temp_directory_path() / ("ballsort-pictures-" + std::to_string(getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override {
    // The fixture owns the surface of every result, and one that failed has none to free.
    for (SvgRasterizer::Result& r : kept_)
      if (r.surface) SDL_FreeSurface(r.surface);
    fs::remove_all(dir_);
  }

  // Rasterises through the cache; the result is freed at the end of the test.
  const SvgRasterizer::Result& Make(RasterDiskCache& cache, const std::string& svg, int w, int h) {
    // Every job carries the same name, "test.svg", so only the bytes and the size can tell two
    // pictures apart.
    auto bytes = std::make_shared<const std::string>(svg);
    kept_.push_back(SvgRasterizer::Rasterise({"test.svg", bytes, w, h}, &cache, kFormat));
    return kept_.back();
  }
  // With the error code a missing folder gives an empty list instead of an exception. The order of
  // the entries is unspecified, so an index is meaningful only when there is a single file.
  std::vector<fs::path> FilesIn(const fs::path& folder) const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path());
    return out;
  }

  fs::path dir_;
  // A deque's push_back leaves references to its elements intact, where a growing vector would
  // move them. Tests rely on this when they read an earlier result after a later Make().
  std::deque<SvgRasterizer::Result> kept_;  // references to it stay valid
};

TEST_F(RasterDiskCacheTest, APictureMadeOnceIsReadBackWithTheSamePixels) {
  RasterDiskCache cache(dir_);
  const auto& first = Make(cache, Svg("#204080"), 200, 150);
  ASSERT_NE(first.surface, nullptr) << first.error;
  EXPECT_FALSE(first.fromDisk);
  ASSERT_EQ(FilesIn(dir_).size(), 1u) << "one file, and no temporary file left behind";
  EXPECT_EQ(FilesIn(dir_)[0], cache.FileOf(RasterDiskCache::KeyOf(Svg("#204080"), 200, 150)));

  // A second cache object shares nothing with the first but the folder, so a hit here has to come
  // from the file.
  RasterDiskCache again(dir_);  // the next run
  const auto& second = Make(again, Svg("#204080"), 200, 150);
  ASSERT_NE(second.surface, nullptr) << second.error;
  EXPECT_TRUE(second.fromDisk);
  EXPECT_EQ(again.hits(), 1);
  EXPECT_EQ(second.surface->format->format, kFormat);
  EXPECT_EQ(second.opaque, first.opaque);
  EXPECT_EQ(Pixels(second.surface), Pixels(first.surface));
}

TEST_F(RasterDiskCacheTest, OtherBytesOrAnotherSizeAreAnotherPicture) {
  RasterDiskCache cache(dir_);
  ASSERT_NE(Make(cache, Svg("#204080"), 200, 150).surface, nullptr);
  struct Case {
    const char* what;
    std::string svg;
    int w, h;
  };
  const Case cases[] = {
      {"the SVG changed", Svg("#208040"), 200, 150},
      {"a larger size", Svg("#204080"), 400, 300},
      {"a smaller size", Svg("#204080"), 120, 90},
  };
  // Each case must miss on its first request and hit on its second, though the folder already
  // holds the pictures made before it.
  for (const Case& c : cases) {
    const auto& r = Make(cache, c.svg, c.w, c.h);
    ASSERT_NE(r.surface, nullptr) << c.what;
    EXPECT_FALSE(r.fromDisk) << c.what << ": the picture of other bytes or another size was used";
    EXPECT_TRUE(Make(cache, c.svg, c.w, c.h).fromDisk) << c.what << ": the new picture was not kept";
  }
  // A changed file is told apart by its bytes, whatever the sprite or the file is called.
  const auto& changed = Make(cache, Svg("#208040"), 200, 150);
  const auto& original = Make(cache, Svg("#204080"), 200, 150);
  EXPECT_NE(Pixels(changed.surface), Pixels(original.surface));
  // The original and the three cases. The two requests just above repeat pictures already made, so
  // they add no file.
  EXPECT_EQ(FilesIn(dir_).size(), 4u);
}

TEST_F(RasterDiskCacheTest, ADamagedFileIsIgnoredSaidAndWrittenAgain) {
  const std::string svg = Svg("#204080");
  const RasterDiskCache::Key key = RasterDiskCache::KeyOf(svg, 200, 150);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
  };
  // The inner block closes the reader before the file is truncated for writing. The temporary
  // writer closes at the end of its statement, so the changed bytes are on disk before a cache
  // looks at them.
  auto edit = [](const fs::path& f, auto change) {
    std::string bytes;
    {
      std::ifstream in(f, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    change(bytes);
    std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
  };
  // The edits keep the file's length, so only its content can give them away; the first two cases
  // change the length instead. XOR with a nonzero mask is certain to alter the byte, whatever it
  // held.
  const Case cases[] = {
      {"cut short", [&](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
      {"empty", [&](const fs::path& f) { fs::resize_file(f, 0); }},
      {"a pixel changed",
       [&](const fs::path& f) { edit(f, [](std::string& b) { b[b.size() / 2] ^= 0x5a; }); }},
      {"not ours", [&](const fs::path& f) { edit(f, [](std::string& b) { b.replace(0, 8, "GIF89a!!"); }); }},
      {"another picture's",
       [&](const fs::path& f) {
         edit(f, [](std::string& b) { b[32] ^= 1; });  // a byte of the hash of the SVG it was made of
       }},
      {"a size that cannot be",
       [&](const fs::path& f) {
         edit(f, [](std::string& b) { std::memset(&b[24], 0xff, 8); });  // its own width and height
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    // Cleared for each case, so the counts of "is damaged" below belong to this case alone.
    Debug::ClearCaptured();
    {
      RasterDiskCache cache(dir_);
      ASSERT_NE(Make(cache, svg, 200, 150).surface, nullptr);
    }
    // This cache object serves only to work out the file's name.
    const fs::path file = RasterDiskCache(dir_).FileOf(key);
    ASSERT_TRUE(fs::exists(file));
    c.damage(file);
    RasterDiskCache cache(dir_);
    const auto& r = Make(cache, svg, 200, 150);
    ASSERT_NE(r.surface, nullptr) << "a damaged cache file cost the picture";
    EXPECT_FALSE(r.fromDisk) << "a damaged file was used";
    EXPECT_EQ(LogLinesWith("is damaged"), 1);
    EXPECT_TRUE(Make(cache, svg, 200, 150).fromDisk) << "the file was not written again";
    // Still one line in total: reading the rewritten file must not add a second complaint.
    EXPECT_EQ(LogLinesWith("is damaged"), 1);
  }
}

TEST_F(RasterDiskCacheTest, AFolderThatCannotBeWrittenMeansNoCacheSaidOnce) {
  // A regular file where the folder should be: nothing can be made inside it, even by root.
  fs::create_directories(dir_);
  std::ofstream(dir_ / "taken") << "not a folder";
  RasterDiskCache cache(dir_ / "taken" / "pictures");
  // The heights 150, 151 and 152 make three different pictures, so each pass is a new one to
  // store, yet only one line may be logged.
  for (int i = 0; i < 3; ++i) {
    const auto& r = Make(cache, Svg("#204080"), 200, 150 + i);
    ASSERT_NE(r.surface, nullptr) << "the picture was lost with the cache";
    EXPECT_FALSE(r.fromDisk);
  }
  EXPECT_FALSE(cache.enabled());
  EXPECT_EQ(LogLinesWith("cannot be written"), 1);
  // The one entry is the file "taken" itself.
  EXPECT_EQ(FilesIn(dir_).size(), 1u);
}

TEST_F(RasterDiskCacheTest, SmallPicturesAreNotKept) {
  RasterDiskCache cache(dir_);
  ASSERT_NE(Make(cache, Svg("#204080"), 40, 30).surface, nullptr);
  EXPECT_EQ(cache.stores(), 0);
  // Asking again shows the effect as well as the counter: the picture has to be rasterised a
  // second time.
  EXPECT_FALSE(Make(cache, Svg("#204080"), 40, 30).fromDisk);
}

TEST_F(RasterDiskCacheTest, TheFolderStaysUnderItsLimitByLettingTheOldestGo) {
  // 64 bytes plus 200 x 150 pixels of 4 bytes is 120064, so the limit is 360192. Five pictures
  // would need 600320, so at least two have to go.
  const uint64_t onePicture = 64 + 200ull * 150 * 4;
  RasterDiskCache cache(dir_, onePicture * 3);
  const char* fills[] = {"#100000", "#200000", "#300000", "#400000", "#500000"};
  // Each one a minute newer than the one before, so that "oldest" means the same on any file system.
  const auto start = fs::file_time_type::clock::now() - std::chrono::hours(10);
  // The stamps lie about ten hours back, so a file just written, still carrying the present time,
  // is newer than all the stamped ones. Stamping throws if the file is missing, so each picture
  // must also outlast its own storing.
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(Make(cache, Svg(fills[i]), 200, 150).surface, nullptr);
    fs::last_write_time(cache.FileOf(RasterDiskCache::KeyOf(Svg(fills[i]), 200, 150)),
                        start + std::chrono::minutes(i));
  }
  uint64_t total = 0;
  for (const fs::path& f : FilesIn(dir_)) total += fs::file_size(f);
  EXPECT_LE(total, onePicture * 3);
  EXPECT_TRUE(fs::exists(cache.FileOf(RasterDiskCache::KeyOf(Svg(fills[4]), 200, 150)))) << "the newest went";
  // Only the two ends of the order are checked, which leaves open how many files between them are
  // removed.
  EXPECT_FALSE(fs::exists(cache.FileOf(RasterDiskCache::KeyOf(Svg(fills[0]), 200, 150))))
      << "the oldest stayed";
}

TEST_F(RasterDiskCacheTest, TheFolderFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> own, xdg, home;
    std::string want;  // empty: no cache
  };
  const Case cases[] = {
      {"/tmp/own", "/tmp/xdg", "/tmp/home", "/tmp/own/pictures"},
      {"", "/tmp/xdg", "/tmp/home", ""},  // set to nothing: turned off
      {std::nullopt, "/tmp/xdg", "/tmp/home", "/tmp/xdg/ballsort/pictures"},
      {std::nullopt, "relative/xdg", "/tmp/home", "/tmp/home/.cache/ballsort/pictures"},
      {std::nullopt, std::nullopt, "/tmp/home", "/tmp/home/.cache/ballsort/pictures"},
  };
  // Keeps unset (nullopt) apart from set to nothing (""), which the cases treat differently. The
  // value is copied because a later setenv may invalidate the pointer getenv gave.
  auto save = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto put = [](const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  };
  // The variables belong to the whole process, so they are put back for the tests that follow. The
  // loop uses EXPECT rather than ASSERT, so a failed case does not return before that happens.
  const auto own = save("BALLSORT_CACHE_DIR"), xdg = save("XDG_CACHE_HOME"), home = save("HOME");
  for (const Case& c : cases) {
    put("BALLSORT_CACHE_DIR", c.own);
    put("XDG_CACHE_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(RasterDiskCache::DefaultFolder().string(), c.want);
  }
  put("BALLSORT_CACHE_DIR", own);
  put("XDG_CACHE_HOME", xdg);
  put("HOME", home);
}

}  // namespace
