// The art as the game's rasteriser (SDL2_image) draws it: every picture of the sprite manifest comes
// out with something visible, and the screens' sliced pictures stretch cleanly. Along a direction a
// picture may stretch, its middle band must not change shape: across the width every column of the
// band is the same, and down the height neighbouring rows differ only by a gentle gradient, so a
// widened button or a taller popup shows no smear, seam or bent corner.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "engine/Debug.h"
#include "engine/Sprites.h"

using engine::Sprites;

namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

const std::string kArt = std::string(BALLSORT_SOURCE_DIR) + "/assets/art/";

nlohmann::json Manifest() {
  std::ifstream in(kArt + "manifest.json");
  return nlohmann::json::parse(in);
}

// The picture at its own pixel size, as RGBA bytes, the way the sprite cache rasterises it.
Surface Rasterise(const std::filesystem::path& file, int w, int h) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string svg = bytes.str();
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
  if (!rw) return nullptr;
  SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  if (!raw) return nullptr;
  Surface rgba(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
  SDL_FreeSurface(raw);
  return rgba;
}

const uint8_t* Pixel(const SDL_Surface& s, int x, int y) {
  return static_cast<const uint8_t*>(s.pixels) + y * s.pitch + x * 4;
}

int Difference(const uint8_t* a, const uint8_t* b) {
  int d = 0;
  for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(int(a[k]) - int(b[k])));
  return d;
}

class UiArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    Sprites::Clear();
    ASSERT_TRUE(Sprites::LoadManifest(kArt + "manifest.json"));
    manifest_ = Manifest();
    ASSERT_TRUE(manifest_.contains("ui")) << "the manifest has no ui section";
  }
  void TearDown() override { Sprites::Clear(); }
  nlohmann::json manifest_;
};

TEST_F(UiArtTest, EveryPictureOfTheManifestRasterisesWithSomethingVisible) {
  for (const std::string& name : Sprites::Names()) {
    auto sprite = Sprites::Find(name);
    // At most 256 pixels on the long side: enough to see a picture drawn, quick for the backgrounds.
    const float scale = std::min(1.0f, 256 / std::max(sprite->pixelSize.x, sprite->pixelSize.y));
    const int w = std::max(1, int(sprite->pixelSize.x * scale)),
              h = std::max(1, int(sprite->pixelSize.y * scale));
    Surface s = Rasterise(sprite->path, w, h);
    ASSERT_TRUE(s) << name << ": " << IMG_GetError();
    int64_t visible = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) visible += Pixel(*s, x, y)[3] > 32;
    EXPECT_GT(visible, int64_t(s->w) * s->h / 50) << name << " draws (almost) nothing";
  }
}

TEST_F(UiArtTest, StretchedPicturesKeepTheirShapeInTheMiddleBand) {
  const nlohmann::json& stretch = manifest_["ui"]["stretch"];
  std::set<std::string> listed;
  for (const char* direction : {"width", "both"}) {
    for (const auto& entry : stretch.at(direction)) {
      const std::string name = entry.get<std::string>();
      listed.insert(name);
      auto sprite = Sprites::Find(name);
      ASSERT_TRUE(sprite) << name;
      ASSERT_FALSE(sprite->border.empty()) << name << " stretches but has no border";
      const int w = int(sprite->pixelSize.x), h = int(sprite->pixelSize.y);
      Surface s = Rasterise(sprite->path, w, h);
      ASSERT_TRUE(s) << name;
      const int left = int(sprite->border.left), right = w - int(sprite->border.right);
      const int top = int(sprite->border.top), bottom = h - int(sprite->border.bottom);
      ASSERT_LT(left, right) << name;
      ASSERT_LT(top, bottom) << name;
      // Across the width: each row of the band holds one colour from edge to edge of the band.
      int worst = 0, worstX = 0, worstY = 0;
      for (int y = 0; y < h; ++y)
        for (int x = left + 1; x < right; ++x)
          if (int d = Difference(Pixel(*s, x, y), Pixel(*s, left, y)); d > worst)
            worst = d, worstX = x, worstY = y;
      EXPECT_LE(worst, 2) << name << ": the band changes across the width at (" << worstX << ", " << worstY
                          << ")";
      if (std::string(direction) != "both") continue;
      // Down the height: neighbouring rows of the band differ by a gradient's step at most.
      worst = 0;
      for (int y = top + 1; y < bottom; ++y)
        for (int x = 0; x < w; ++x)
          if (int d = Difference(Pixel(*s, x, y), Pixel(*s, x, y - 1)); d > worst)
            worst = d, worstX = x, worstY = y;
      EXPECT_LE(worst, 4) << name << ": a shape changes down the band at (" << worstX << ", " << worstY
                          << ")";
    }
  }
  // Every sliced picture of the screens says how it stretches, so none escapes the check above.
  for (const std::string& name : Sprites::Names()) {
    auto sprite = Sprites::Find(name);
    if (sprite->file.rfind("ui/", 0) == 0 && !sprite->border.empty()) {
      EXPECT_TRUE(listed.count(name)) << name << " is sliced but not in ui.stretch";
    }
  }
}

TEST_F(UiArtTest, TheUiSectionNamesKnownPicturesAndBoxesInsideThem) {
  const nlohmann::json& ui = manifest_["ui"];
  for (const auto& [family, faces] : ui.at("buttons").items())
    for (const char* look : {"normal", "pressed", "disabled"})
      EXPECT_TRUE(Sprites::Has(faces.at(look).get<std::string>())) << family << " " << look;
  for (const auto& [name, insets] : ui.at("labelInsets").items()) {
    auto sprite = Sprites::Find(name);
    ASSERT_TRUE(sprite) << name;
    ASSERT_EQ(insets.size(), 4u) << name;
    const float l = insets[0], b = insets[1], r = insets[2], t = insets[3];
    EXPECT_TRUE(l >= 0 && b >= 0 && r >= 0 && t >= 0) << name;
    EXPECT_GT(sprite->pixelSize.x - l - r, 0) << name << ": the label box has no width";
    EXPECT_GT(sprite->pixelSize.y - b - t, 0) << name << ": the label box has no height";
  }
  // A pressed face has the same size and slicing as its normal face, so swapping them moves nothing.
  for (const auto& [family, faces] : ui.at("buttons").items()) {
    auto normal = Sprites::Find(faces.at("normal").get<std::string>());
    auto pressed = Sprites::Find(faces.at("pressed").get<std::string>());
    auto disabled = Sprites::Find(faces.at("disabled").get<std::string>());
    ASSERT_TRUE(normal && pressed && disabled) << family;
    for (const auto& other : {pressed, disabled}) {
      EXPECT_EQ(other->pixelSize, normal->pixelSize) << family << " " << other->name;
      EXPECT_EQ(other->border.left, normal->border.left) << family << " " << other->name;
      EXPECT_EQ(other->border.bottom, normal->border.bottom) << family << " " << other->name;
      EXPECT_EQ(other->border.right, normal->border.right) << family << " " << other->name;
      EXPECT_EQ(other->border.top, normal->border.top) << family << " " << other->name;
    }
  }
}

}  // namespace
