// Pictures made in the background, as the window makes them: the frame that first wants a picture
// shows the camera's flat colour where it goes, the picture appears once made and is the same as one
// made at once; a new size shows the size already made until its own is ready. Large pictures are
// kept in bands of rows: drawn pixel for pixel they are exactly their raster, and stretched, turned or
// filled round their centre no seam opens between the bands.
#include <SDL_image.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/window/PictureFixture.h"

using namespace engine;

namespace {

// A colour no picture of the game has, so any pixel of it is the camera showing through.
const Color kFlat = Color::FromBytes(255, 0, 255);
constexpr int kWidth = 540, kHeight = 960;

class BackgroundPictureTest : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    ASSERT_TRUE(Screen::SetResolution(kWidth, kHeight));
    // The background is 16 units tall: the camera shows exactly all of it.
    MakeCamera(8, kFlat);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    SpriteCache::Options options;
    options.background = true;
    options.threads = 1;
    scene_ = std::make_unique<SceneRenderer>(renderer_, options);
  }
  void TearDown() override {
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    PictureFixture::TearDown();
  }

  SpriteRenderer* MakeBackground() {
    GameObject* go = GameObject::Create("Background");
    auto* sr = go->AddComponent<SpriteRenderer>();
    EXPECT_TRUE(sr->set_sprite("bg_1"));
    return sr;
  }
  // One frame of the window's renderer.
  void Frame() {
    engine_->Frame(1.0 / 60.0);
    scene_->Draw();
    SDL_RenderFlush(renderer_);
  }
  // Frames until the background has made everything asked for (a generous deadline: a loaded
  // machine is slow, not wrong).
  bool FramesUntilDone() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      Frame();
      if (scene_->sprites().pending() == 0) {
        Frame();  // what was taken in last is drawn now
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  Rgba WindowPixel(int x, int y) const {
    const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  int FlatPixelsInWindow() const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += WindowPixel(x, y).DistanceTo(Of(kFlat)) == 0;
    return n;
  }
  // Pixels where the window's picture and the one drawn at once (PictureFixture) differ.
  int DifferencesFromAPictureMadeAtOnce() {
    Capture();
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        n += WindowPixel(x, y).DistanceTo(PixelAtScreen(float(x), float(kHeight - 1 - y))) > 1;
    return n;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneRenderer> scene_;
};

TEST_F(BackgroundPictureTest, APictureAppearsOnceMadeAndTheFlatColourShowsMeanwhile) {
  MakeBackground();
  Frame();
  EXPECT_EQ(WindowPixel(kWidth / 2, kHeight / 2).DistanceTo(Of(kFlat)), 0)
      << "the first frame waited for the picture";
  EXPECT_EQ(FlatPixelsInWindow(), kWidth * kHeight);
  EXPECT_GT(scene_->sprites().pending(), 0);

  ASSERT_TRUE(FramesUntilDone()) << "the picture never came";
  EXPECT_EQ(FlatPixelsInWindow(), 0) << "the background does not cover the window";
  EXPECT_EQ(DifferencesFromAPictureMadeAtOnce(), 0);
  EXPECT_EQ(scene_->sprites().rasterisations(), 1);
}

TEST_F(BackgroundPictureTest, ANewSizeShowsTheSizeAlreadyMadeUntilItsOwnIsReady) {
  SpriteRenderer* bg = MakeBackground();
  ASSERT_TRUE(FramesUntilDone());
  const int before = scene_->sprites().rasterCount();
  bg->transform()->set_localScale({1.3f, 1.3f, 1});
  Frame();
  EXPECT_GT(scene_->sprites().pending(), 0) << "the new size was not asked for";
  EXPECT_EQ(FlatPixelsInWindow(), 0) << "the picture went away while its new size was being made";
  ASSERT_TRUE(FramesUntilDone());
  EXPECT_EQ(scene_->sprites().rasterCount(), before + 1);
  EXPECT_EQ(DifferencesFromAPictureMadeAtOnce(), 0);
}

TEST_F(BackgroundPictureTest, ABandedPictureDrawnPixelForPixelIsItsRaster) {
  MakeBackground();
  ASSERT_TRUE(FramesUntilDone());
  ASSERT_GT(int64_t(kWidth) * kHeight, 2 * SpriteCache::kTilePixels) << "the picture would be one band";
  SDL_RWops* rw =
      SDL_RWFromFile((std::string(BALLSORT_SOURCE_DIR) + "/assets/art/backgrounds/bg_1.svg").c_str(), "rb");
  ASSERT_NE(rw, nullptr);
  SDL_Surface* drawn = IMG_LoadSizedSVG_RW(rw, kWidth, kHeight);
  SDL_RWclose(rw);
  ASSERT_NE(drawn, nullptr);
  SDL_Surface* raster = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(drawn);
  ASSERT_NE(raster, nullptr);
  ASSERT_EQ(raster->w, kWidth);
  ASSERT_EQ(raster->h, kHeight);
  int differences = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(raster->pixels) + y * raster->pitch + x * 4;
      differences += WindowPixel(x, y).DistanceTo({p[0], p[1], p[2], p[3]}) > 0;
    }
  SDL_FreeSurface(raster);
  EXPECT_EQ(differences, 0);
}

TEST_F(BackgroundPictureTest, BandsMeetWithoutASeamStretchedTurnedOrFilled) {
  SpriteRenderer* bg = MakeBackground();
  struct Case {
    const char* what;
    float scale, degrees;
  };
  const Case cases[] = {{"stretched", 1.37f, 0}, {"turned", 1.5f, 10}, {"turned the other way", 1.25f, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bg->transform()->set_localScale({c.scale, c.scale, 1});
    bg->transform()->set_localEulerAngles({0, 0, c.degrees});
    ASSERT_TRUE(FramesUntilDone());
    EXPECT_EQ(FlatPixelsInWindow(), 0) << "the camera shows through between bands";
  }
  // A full radial fill is drawn as triangles, cut at the bands.
  bg->gameObject()->SetActive(false);
  GameObject* canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
  canvasGo->AddComponent<Canvas>()->referenceResolution = {1080, 1920};
  GameObject* go = GameObject::CreateWith<RectTransform>("image", canvasGo->transform());
  dynamic_cast<RectTransform*>(go->transform())->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* image = go->AddComponent<Image>();
  image->sprite = Sprites::Find("bg_1");
  image->type = Image::Type::Filled;
  image->fillMethod = Image::FillMethod::Radial360;
  image->set_fillAmount(1);
  ASSERT_TRUE(FramesUntilDone());
  EXPECT_EQ(FlatPixelsInWindow(), 0) << "the camera shows through the filled picture";
}

}  // namespace
