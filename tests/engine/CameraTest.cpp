// The camera's screen, viewport and world conversions, and which camera is the main one.
#include <gtest/gtest.h>

#include <string>

#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "tests/engine/SceneFixture.h"

using namespace engine;

namespace {

// Checks an orthographic camera against corners worked out by hand and by converting points there
// and back, then checks which camera main() picks and how a camera follows the screen. Each row
// here gives a screen in pixels, half the view's height in world units, and the camera's position
// and rotation; the parameterized test builds a tagged camera from it. The screen is shared state,
// so each conversion test sets the resolution before it reads any numbers.
struct CameraCase {
  const char* name;
  int width, height;
  float size;
  Vector3 position;
  float rotation;
};

class CameraConversion : public SceneFixture, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraConversion, CornersAndRoundTrips) {
  const CameraCase& c = GetParam();
  ASSERT_TRUE(Screen::SetResolution(c.width, c.height));
  GameObject* go = GameObject::Create("Main Camera");
  go->tag = "MainCamera";
  go->transform()->set_position(c.position);
  go->transform()->set_rotation(c.rotation);
  auto* cam = go->AddComponent<Camera>();
  cam->set_orthographicSize(c.size);
  // The rest of the test converts through cam, so it first makes sure the tag and the component
  // made it the main camera.
  ASSERT_EQ(Camera::main(), cam);

  // The casts matter: 1080 / 1920 in integers is 0, not 0.5625.
  float aspect = float(c.width) / float(c.height);
  EXPECT_FLOAT_EQ(cam->aspect(), aspect);

  // The screen's centre is the camera's position; the view is 2 x size high and aspect times as wide.
  Vector3 centre = cam->ScreenToWorldPoint({c.width / 2.0f, c.height / 2.0f, 10});
  EXPECT_NEAR(centre.x, c.position.x, 1e-3);
  EXPECT_NEAR(centre.y, c.position.y, 1e-3);
  // The z given to ScreenToWorldPoint is a distance in front of the camera, so 10 from a camera at
  // -10 lands on z = 0.
  EXPECT_NEAR(centre.z, c.position.z + 10, 1e-3);
  // The corner sums hold only for an upright camera. For Phone the half width is 7 x 0.5625 =
  // 3.9375, so the top right is (3.9375, 7). The tilted row relies on the centre and the round
  // trips.
  if (c.rotation == 0) {
    Vector3 topRight = cam->ScreenToWorldPoint({float(c.width), float(c.height), 0});
    EXPECT_NEAR(topRight.x, c.position.x + c.size * aspect, 1e-3);
    EXPECT_NEAR(topRight.y, c.position.y + c.size, 1e-3);
    Vector3 bottomLeft = cam->ViewportToWorldPoint({0, 0, 0});
    EXPECT_NEAR(bottomLeft.x, c.position.x - c.size * aspect, 1e-3);
    EXPECT_NEAR(bottomLeft.y, c.position.y - c.size, 1e-3);
  }

  const Vector3 screens[] = {
      {0, 0, 0}, {1, 1, -10}, {c.width * 0.25f, c.height * 0.8f, 5}, {float(c.width), 0, 0}};
  for (Vector3 s : screens) {
    Vector3 back = cam->WorldToScreenPoint(cam->ScreenToWorldPoint(s));
    // Looser than the world checks, because pixels magnify rounding: 1920 pixels over 14 units is
    // about 137 pixels a unit.
    EXPECT_NEAR(back.x, s.x, 0.02) << c.name;
    EXPECT_NEAR(back.y, s.y, 0.02) << c.name;
    EXPECT_NEAR(back.z, s.z, 1e-3) << c.name;
  }
  const Vector3 worlds[] = {{0, 0, 0}, {1.45f, -1.01f, 0}, {-3, 6.5f, 2}};
  for (Vector3 w : worlds) {
    Vector3 back = cam->ViewportToWorldPoint(cam->WorldToViewportPoint(w));
    EXPECT_NEAR(back.x, w.x, 1e-3) << c.name;
    EXPECT_NEAR(back.y, w.y, 1e-3) << c.name;
  }
}

// The last argument names each test after its row, so names must be unique and hold only
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Screens, CameraConversion,
                         ::testing::Values(CameraCase{"Phone", 1080, 1920, 7, {0, 0, -10}, 0},
                                           CameraCase{"SmallPhoneOffCentre", 720, 1280, 5, {2, -3, -10}, 0},
                                           CameraCase{"TallPhone", 1080, 2400, 7, {0, 1, -10}, 0},
                                           CameraCase{"Landscape", 1920, 1080, 3.5f, {-1, 0, -10}, 0},
                                           CameraCase{"OnePixel", 1, 1, 0.01f, {0, 0, 0}, 0},
                                           CameraCase{"Tilted", 1080, 1920, 7, {1, 1, -10}, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

using CameraTest = SceneFixture;

TEST_F(CameraTest, MainPrefersTheTaggedCameraAndSkipsDisabledOnes) {
  EXPECT_EQ(Camera::main(), nullptr);
  auto* untagged = GameObject::Create("ui camera")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), untagged) << "with no tagged camera the first enabled one converts touches";
  GameObject* mainGo = GameObject::Create("Main Camera");
  mainGo->tag = "MainCamera";
  auto* tagged = mainGo->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), tagged);
  // A disabled component and an inactive object are tried separately, since either one alone must
  // take the tagged camera out of the choice.
  tagged->set_enabled(false);
  EXPECT_EQ(Camera::main(), untagged);
  tagged->set_enabled(true);
  mainGo->SetActive(false);
  EXPECT_EQ(Camera::main(), untagged);
  mainGo->SetActive(true);
  EXPECT_EQ(Camera::main(), tagged);
  // No frame is stepped after this, so the object still exists when main() passes over it.
  Destroy(mainGo);
  EXPECT_EQ(Camera::main(), untagged) << "a camera being destroyed is no longer the main one";
}

TEST_F(CameraTest, FollowsTheScreenAndRefusesUnusableSizes) {
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->set_orthographicSize(7);
  // Changed after the camera was made, to show that the aspect follows the screen and is not fixed
  // at creation.
  Screen::SetResolution(1000, 2000);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
  // The right edge is size times aspect: 7 x 0.5 = 3.5.
  EXPECT_NEAR(cam->ScreenToWorldPoint({1000, 2000, 0}).x, 3.5f, 1e-4);

  Debug::ClearCaptured();
  EXPECT_FALSE(Screen::SetResolution(0, 1920));
  EXPECT_EQ(Screen::width(), 1000) << "a zero-width screen would divide by zero";
  cam->set_orthographicSize(0);
  cam->set_orthographicSize(-2);
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 7);
  // One line for the refused resolution and one for each of the two refused sizes.
  EXPECT_EQ(Debug::Captured().size(), 3u);

  cam->set_aspect(2);
  EXPECT_FLOAT_EQ(cam->aspect(), 2);
  // Drops the aspect set by hand and returns to the screen's 1000 / 2000.
  cam->ResetAspect();
  EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
}

}  // namespace
