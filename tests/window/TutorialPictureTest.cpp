// The tutorial as the player sees it, drawn headless at phone sizes: the tube of the step and its
// balls are as bright as without the tutorial, the other tubes' balls are darkened by the veil, and
// the hand is drawn over the board. The pictures are left in the build folder to look at.
#include <SDL.h>

#include <string>

#include "engine/Camera.h"
#include "engine/Screen.h"
#include "engine/backend/sdl/Screenshot.h"
#include "ui/UIManager.h"
#include "tests/ui/TutorialFixture.h"

namespace {

struct Size {
  int width, height;
};

class TutorialPictureTest : public TutorialFixture, public ::testing::WithParamInterface<Size> {
 protected:
  void TearDown() override {
    engine::Screenshot::Release();
    engine::Screen::Reset();
    TutorialFixture::TearDown();
  }

  // Brightness (sum of the channels) of the picture at a world point, averaged over a few pixels.
  static int Brightness(SDL_Surface* picture, const engine::Camera& camera, engine::Vector3 world) {
    const engine::Vector3 s = camera.WorldToScreenPoint(world);
    int sum = 0, n = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const int x = std::clamp(int(s.x) + dx, 0, picture->w - 1);
        const int y = std::clamp(picture->h - 1 - int(s.y) + dy, 0, picture->h - 1);
        const auto* p = static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch + x * 4;
        sum += p[0] + p[1] + p[2];
        ++n;
      }
    return sum / n;
  }
};

TEST_P(TutorialPictureTest, TheStepTubeShinesThroughTheVeilAndTheHandPointsAtIt) {
  const Size size = GetParam();
  ASSERT_TRUE(engine::Screen::SetResolution(size.width, size.height));
  // Level 4, [[2,3,3,3],[3,2,2,2],[],[]]: the first step lifts from tube 0.
  OpenWithTutorial(0, 4);
  ASSERT_EQ(tut_->ExpectedTube(), 0);
  Frames(1);
  const std::string file = std::string(BALLSORT_BINARY_DIR) + "/tutorial_" + std::to_string(size.width) +
                           "x" + std::to_string(size.height) + ".png";
  ASSERT_TRUE(engine::Screenshot::Save(file));

  SDL_Surface* shot = engine::Screenshot::Capture();
  ASSERT_NE(shot, nullptr);
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(shot);
  ASSERT_NE(picture, nullptr);
  const engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);

  // The same yellow picture: second from the bottom in the lifted tube, at the bottom of tube 1. Both
  // are sampled left of the ball's centre, clear of the glove.
  auto left = [](const StackObject* tube, int k) {
    engine::Vector3 at = tube->balls.at(size_t(k))->transform()->position();
    at.x -= 0.12f;
    return at;
  };
  const int lit = Brightness(picture, *camera, left(Tube(0), 1));
  const int veiled = Brightness(picture, *camera, left(Tube(1), 0));
  EXPECT_GT(lit, 2 * veiled) << "lit " << lit << ", veiled " << veiled << " (" << file << ")";

  // The hand's fingertip is on the top ball; just below and right of it the glove is white.
  const engine::Vector3 tip = tut_->handCursor->transform()->position();
  EXPECT_GT(Brightness(picture, *camera, {tip.x + 0.3f, tip.y - 0.6f, 0}), 600) << file;
  SDL_FreeSurface(picture);

  // The next step pours into the empty tube 2: it comes up and the hand moves to it.
  Tap(0);
  Frames(1);
  ASSERT_TRUE(engine::Screenshot::Save(std::string(BALLSORT_BINARY_DIR) + "/tutorial_pour_" +
                                       std::to_string(size.width) + "x" + std::to_string(size.height) +
                                       ".png"));
}

TEST_P(TutorialPictureTest, TheHintTutorialHandPointsRightAtTheHintButton) {
  const Size size = GetParam();
  ASSERT_TRUE(engine::Screen::SetResolution(size.width, size.height));
  OpenWithTutorial(0, 10);
  // The game screen builds the level as it does from its play button, its hint button shown.
  UIManager* ui = UIManager::Instance.get();
  ASSERT_NE(ui, nullptr);
  ui->LoadCurrentLevel(false);
  Seconds(0.2);
  ASSERT_TRUE(tut_->IsHintTutShowing());
  ASSERT_TRUE(ui->hintButton->activeInHierarchy());
  EXPECT_EQ(tut_->hintButton.get(), ui->GetHintObject());
  Frames(2);
  const std::string file = std::string(BALLSORT_BINARY_DIR) + "/tutorial_hint_" + std::to_string(size.width) +
                           "x" + std::to_string(size.height) + ".png";
  ASSERT_TRUE(engine::Screenshot::Save(file));
  SDL_Surface* shot = engine::Screenshot::Capture();
  ASSERT_NE(shot, nullptr);
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(shot);
  // Mirrored, the glove lies down and to the left of its fingertip.
  const engine::Vector3 tip = tut_->handCursor->transform()->position();
  EXPECT_GT(Brightness(picture, *engine::Camera::main(), {tip.x - 0.3f, tip.y - 0.6f, 0}), 600) << file;
  SDL_FreeSurface(picture);
}

INSTANTIATE_TEST_SUITE_P(Phones, TutorialPictureTest, ::testing::Values(Size{540, 960}, Size{1080, 1920}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
