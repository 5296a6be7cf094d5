// A known board drawn headless: every ball shows its palette colour at its centre, every tube is drawn
// where the board layout put it (walls inside its rectangle, background just outside), sliced tubes
// are as tall as their capacity, at phone sizes and capacities 4 and 5. Also what a picture that
// cannot be read looks like, and that the drawing order puts higher sorting orders in front.
#include <fstream>
#include <string>
#include <vector>

#include "board/LevelTubesPositions.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "scenes/StackScene.h"
#include "tests/window/PictureFixture.h"

using namespace engine;

namespace {

const char* const kColourNames[] = {"Green",     "Blue",      "Yellow", "Magenta", "Orange",     "Gray",
                                    "LightBlue", "LightPink", "Black",  "White",   "LightYellow"};

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct BoardCase {
  const char* name;
  int capacity;
  int tubes;  // the last two are empty
  int width, height;
};

class BoardPictureTest : public PictureFixture, public ::testing::WithParamInterface<BoardCase> {
 protected:
  struct PlacedBall {
    Vector3 world;
    std::string colour;
  };
  struct PlacedTube {
    Rect world;  // the tube picture's rectangle in the world
  };

  const Color kBackground = Color::FromBytes(18, 22, 40);

  // Builds the board the way the game does: tubes under a board root at the layout's places and
  // scale, sliced to the capacity, balls in their slots one unit apart.
  void BuildBoard(const BoardCase& c) {
    cam_ = MakeCamera(StackScene::kCameraSize, kBackground);
    GameObject* root = GameObject::Create("Board");
    root->transform()->set_position({0, StackScene::kBoardY, 0});
    LevelTubesPositions layout(c.tubes, c.capacity);
    int colour = 0;
    const float height = float(c.capacity) + 0.5f;
    for (int i = 0; i < c.tubes; ++i) {
      GameObject* tube = GameObject::Create("tube" + std::to_string(i), root->transform());
      tube->transform()->set_localPosition(layout.GetLocalPosition(i, 1, 100));
      tube->transform()->set_localScale(
          layout.GetLocalScale({StackScene::kTubeScale, StackScene::kTubeScale, 1}, 1, 100));
      auto* sr = tube->AddComponent<SpriteRenderer>();
      ASSERT_TRUE(sr->set_sprite("tube_set1_dark"));
      sr->set_drawMode(SpriteDrawMode::Sliced);
      sr->set_size({1.25f, height});
      sr->set_sortingOrder(1);
      Transform* t = tube->transform();
      Vector3 lo = t->TransformPoint({-0.625f, -height, 0}), hi = t->TransformPoint({0.625f, 0, 0});
      tubes_.push_back({Rect::MinMax({lo.x, lo.y}, {hi.x, hi.y})});
      if (i >= c.tubes - 2) continue;
      for (int k = 0; k < c.capacity; ++k) {
        const std::string name = kColourNames[colour++ % 11];
        GameObject* ball = GameObject::Create("ball", t);
        ball->transform()->set_localPosition({0, 0.7f - height + float(k), 0});
        auto* b = ball->AddComponent<SpriteRenderer>();
        ASSERT_TRUE(b->set_sprite("ball_set1_" + Lower(name)));
        b->set_sortingOrder(3);
        balls_.push_back({t->TransformPoint({0, 0.7f - height + float(k), 0}), name});
      }
    }
  }

  // Screen pixels of a world rectangle.
  Rect OnScreen(const Rect& world) const {
    Vector3 a = cam_->WorldToScreenPoint({world.x, world.y, 0});
    Vector3 b = cam_->WorldToScreenPoint({world.xMax(), world.yMax(), 0});
    return Rect::MinMax({a.x, a.y}, {b.x, b.y});
  }

  Camera* cam_ = nullptr;
  std::vector<PlacedBall> balls_;
  std::vector<PlacedTube> tubes_;
};

TEST_P(BoardPictureTest, BallsShowTheirColoursAndTubesStandWhereTheLayoutPutThem) {
  const BoardCase& c = GetParam();
  ASSERT_TRUE(Screen::SetResolution(c.width, c.height));
  BuildBoard(c);
  Capture();
  ASSERT_EQ(picture_->w, c.width);
  ASSERT_EQ(picture_->h, c.height);

  const nlohmann::json palette = Manifest()["palette"]["colors"];
  for (const PlacedBall& b : balls_) {
    const auto& rgb = palette[b.colour]["rgb"];
    const Rgba want{rgb[0].get<int>(), rgb[1].get<int>(), rgb[2].get<int>(), 255};
    const Rgba got = PixelAtWorld(*cam_, b.world);
    EXPECT_LE(got.DistanceTo(want), 3) << b.colour << " ball at (" << b.world.x << ", " << b.world.y
                                       << ") shows " << got << ", not " << want;
  }

  const Rgba bg = Of(kBackground);
  for (size_t i = 0; i < tubes_.size(); ++i) {
    const Rect r = OnScreen(tubes_[i].world);
    ASSERT_TRUE(r.x > 0 && r.y > 0 && r.xMax() < float(c.width) && r.yMax() < float(c.height))
        << "tube " << i << " is laid out off the screen";
    // The glass walls sit in the outer tenth of the picture on both sides, all the way down.
    for (float along : {0.2f, 0.5f, 0.8f}) {
      const float y = r.y + r.height * along;
      int leftWall = 0, rightWall = 0;
      for (float x = r.x; x < r.x + r.width * 0.12f; x += 1)
        leftWall = std::max(leftWall, PixelAtScreen(x, y).DistanceTo(bg));
      for (float x = r.xMax() - r.width * 0.12f; x < r.xMax(); x += 1)
        rightWall = std::max(rightWall, PixelAtScreen(x, y).DistanceTo(bg));
      EXPECT_GT(leftWall, 40) << "tube " << i << ": no left wall at " << along * 100 << "% of its height";
      EXPECT_GT(rightWall, 40) << "tube " << i << ": no right wall at " << along * 100 << "% of its height";
    }
    // Just outside the picture there is only background: beside it, above its rim and below its foot.
    const float gap = std::max(2.0f, r.width * 0.06f);
    for (auto [x, y] : {std::pair{r.x - gap, r.center().y}, std::pair{r.xMax() + gap, r.center().y},
                        std::pair{r.center().x, r.yMax() + gap}, std::pair{r.center().x, r.y - gap}})
      EXPECT_LE(PixelAtScreen(x, y).DistanceTo(bg), 6)
          << "tube " << i << ": something is drawn at (" << x << ", " << y << ") outside its place";
    // Its rim is drawn at the top of the place the layout gave it.
    int rim = 0;
    for (float y = r.yMax() - 1; y > r.yMax() - r.height * 0.06f; y -= 1)
      rim = std::max(rim, PixelAtScreen(r.center().x, y).DistanceTo(bg));
    EXPECT_GT(rim, 60) << "tube " << i << ": no rim at its top";
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardPictureTest,
                         ::testing::Values(BoardCase{"Seven4AtSmallPhone", 4, 7, 540, 960},
                                           BoardCase{"Fourteen4AtFullHd", 4, 14, 1080, 1920},
                                           BoardCase{"Nine5AtSmallPhone", 5, 9, 540, 960},
                                           BoardCase{"Eleven5AtFullHd", 5, 11, 1080, 1920},
                                           BoardCase{"Four5InAWideWindow", 5, 4, 900, 900}),
                         [](const auto& info) { return std::string(info.param.name); });

class PictureTest : public PictureFixture {};

// Higher sorting orders are drawn in front whatever the creation order; equal orders keep it.
TEST_F(PictureTest, SortingOrderDecidesWhatIsInFront) {
  ASSERT_TRUE(Screen::SetResolution(200, 200));
  Camera* cam = MakeCamera(1, Color::black());
  auto ball = [](const std::string& sprite, int order, float x) {
    GameObject* go = GameObject::Create(sprite);
    go->transform()->set_position({x, 0, 0});
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->set_sprite(sprite);
    sr->set_sortingOrder(order);
    return go;
  };
  ball("ball_set1_green", 5, 0);
  ball("ball_set1_blue", 2, 0);       // made later, drawn behind
  ball("ball_set1_yellow", 0, 0.6f);  // equal orders: the one made later is in front
  ball("ball_set1_orange", 0, 0.6f);
  Capture();
  const nlohmann::json palette = Manifest()["palette"]["colors"];
  auto want = [&](const char* name) {
    const auto& rgb = palette[name]["rgb"];
    return Rgba{rgb[0].get<int>(), rgb[1].get<int>(), rgb[2].get<int>(), 255};
  };
  EXPECT_LE(PixelAtWorld(*cam, {0, 0, 0}).DistanceTo(want("Green")), 3);
  EXPECT_LE(PixelAtWorld(*cam, {0.6f, 0, 0}).DistanceTo(want("Orange")), 3);
}

// Particles are drawn where they are, in their colour and size, and take their place among the
// sprites by sorting order.
TEST_F(PictureTest, ParticlesAreDrawnAmongTheSprites) {
  ASSERT_TRUE(Screen::SetResolution(300, 300));
  Camera* cam = MakeCamera(1.5f, Color::black());
  GameObject* ballGo = GameObject::Create("ball");
  auto* ball = ballGo->AddComponent<SpriteRenderer>();
  ball->set_sprite("ball_set1_blue");
  ball->set_sortingOrder(3);
  GameObject* fx = GameObject::Create("fx");
  fx->transform()->set_position({0.6f, 0, 0});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->emissionEnabled = false;
  ps->startSpeed = 0;
  ps->startLifetime = 10;
  ps->startSize = 0.8f;
  ps->startColor = Color(1, 0, 0, 1);
  ps->simulationSpace = ParticleSpace::World;
  ps->sprite = Sprites::Find("particle_circle");
  ps->sortingOrder = 4;
  engine_->Frame(1.0 / 60.0);
  ps->Emit(1);
  Capture();
  // The particle (0.8 across at x 0.6) covers the ball's right edge at x 0.35 and is in front.
  Rgba overlap = PixelAtWorld(*cam, {0.35f, 0, 0});
  EXPECT_GT(overlap.r, 150);
  EXPECT_LT(overlap.b, 60);
  Rgba alone = PixelAtWorld(*cam, {0.9f, 0, 0});
  EXPECT_GT(alone.r, 150) << "the particle is not drawn at its place";
  EXPECT_LE(PixelAtWorld(*cam, {1.2f, 0, 0}).DistanceTo({0, 0, 0, 255}), 6)
      << "the particle is drawn too large";
  ball->set_sortingOrder(5);
  Capture();
  EXPECT_GT(PixelAtWorld(*cam, {0.35f, 0, 0}).b, 150) << "the ball should now be in front";
}

// Tint and alpha reach the picture, and a flipped or turned sprite still covers its own place.
TEST_F(PictureTest, TintAlphaFlipAndRotation) {
  ASSERT_TRUE(Screen::SetResolution(300, 300));
  Camera* cam = MakeCamera(1.5f, Color::black());
  auto make = [](float x, float y) {
    GameObject* go = GameObject::Create("b");
    go->transform()->set_position({x, y, 0});
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->set_sprite("ball_set1_white");
    return sr;
  };
  make(-0.8f, 0.8f)->set_color(Color(1, 0, 0, 1));    // tinted red
  make(0.8f, 0.8f)->set_color(Color(1, 1, 1, 0.5f));  // half transparent over black
  SpriteRenderer* flipped = make(-0.8f, -0.8f);
  flipped->set_flipX(true);
  flipped->set_flipY(true);
  make(0.8f, -0.8f)->transform()->set_rotation(45);
  Capture();
  Rgba red = PixelAtWorld(*cam, {-0.8f, 0.8f, 0});
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 10);
  Rgba half = PixelAtWorld(*cam, {0.8f, 0.8f, 0});
  EXPECT_NEAR(half.g, 243 / 2, 4);
  const Rgba white{243, 244, 247, 255};
  EXPECT_LE(PixelAtWorld(*cam, {-0.8f, -0.8f, 0}).DistanceTo(white), 3);
  EXPECT_LE(PixelAtWorld(*cam, {0.8f, -0.8f, 0}).DistanceTo(white), 3);
  // Outside the turned ball's circle but inside its unturned square's corner: background.
  EXPECT_LE(PixelAtWorld(*cam, {0.8f + 0.45f, -0.8f + 0.45f, 0}).DistanceTo({0, 0, 0, 255}), 6);
}

// A sprite whose file is missing or is not a picture is drawn as a stand-in, with one log line
// naming the file however often it is drawn, and the rest of the picture is still drawn.
TEST_F(PictureTest, UnreadablePicturesShowAStandInAndSayWhichFile) {
  ASSERT_TRUE(Screen::SetResolution(300, 300));
  const std::string dir = std::string(BALLSORT_BINARY_DIR) + "/window_test_art";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/broken.svg") << "<svg this is not finished";
  std::ofstream(dir + "/empty.svg");
  Camera* cam = MakeCamera(1.5f, Color::black());
  int made = 0;
  for (const std::string& file : {dir + "/missing.svg", dir + "/broken.svg", dir + "/empty.svg"}) {
    Sprite s;
    s.name = "art" + std::to_string(made);
    s.file = file;
    s.path = file;
    s.pixelSize = {128, 128};
    s.pixelsPerUnit = 128;
    ASSERT_TRUE(Sprites::Register(s));
    GameObject* go = GameObject::Create(s.name);
    go->transform()->set_position({-1.0f + float(made), 0.8f, 0});
    go->AddComponent<SpriteRenderer>()->set_sprite(s.name);
    ++made;
  }
  GameObject* good = GameObject::Create("good");
  good->transform()->set_position({0, -0.8f, 0});
  good->AddComponent<SpriteRenderer>()->set_sprite("ball_set1_green");
  Capture();
  Capture();
  for (const char* file : {"missing.svg", "broken.svg", "empty.svg"}) {
    int lines = 0;
    for (const LogLine& l : Debug::Captured()) lines += l.text.find(file) != std::string::npos;
    EXPECT_EQ(lines, 1) << file;
  }
  for (int i = 0; i < 3; ++i) {
    Rgba p = PixelAtWorld(*cam, {-1.0f + float(i) + 0.2f, 0.8f + 0.3f, 0});
    EXPECT_GT(p.DistanceTo({0, 0, 0, 255}), 100) << "no stand-in for picture " << i;
  }
  EXPECT_LE(PixelAtWorld(*cam, {0, -0.8f, 0}).DistanceTo({60, 196, 82, 255}), 3);
}

}  // namespace
