// Sprites: the registry, the art manifest, and where a sprite renderer puts its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/Transform.h"
#include "tests/engine/SceneFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Adds an empty sprite registry and a folder for art files to the scene. The registry is static,
// so it is cleared before and after each test.
struct SpriteManifestTest : SceneFixture {
  void SetUp() override {
    SceneFixture::SetUp();
    Sprites::Clear();
    // The folder is named after the test, so different tests do not share files. A parameterized
    // test has a slash in its name, which gives a nested folder; create_directories makes both
    // levels.
    dir = fs::temp_directory_path() /
          ("sprites_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was cut short may have left files here, and an old manifest or picture could
    // change the result.
    fs::remove_all(dir);
    fs::create_directories(dir / "tubes");
  }
  void TearDown() override {
    Sprites::Clear();
    fs::remove_all(dir);
    SceneFixture::TearDown();
  }
  // Returns the full path, so a test can pass the result straight to LoadManifest. The folder in
  // the name must exist already; SetUp makes only "tubes".
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(SpriteManifestTest, ReadsGeometryFromEitherPixelsPerUnitOrWorldSize) {
  Write("tubes/tube.svg",
        R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="160" height="512">)"
        "</svg>");
  Write("tubes/boxed.svg", R"(<svg viewBox="0 0 64 32"></svg>)");
  // The three entries cover the ways to give a size: both values, pixels per unit alone, and world
  // size alone. No ball.svg is written, because with both values the picture's size follows
  // without reading the file.
  fs::path manifest = Write("manifest.json", R"({"sprites": [
    {"name": "ball", "file": "ball.svg", "pixelsPerUnit": 128, "worldSize": [1, 1], "pivot": [0.5, 0.5]},
    {"name": "tube", "file": "tubes/tube.svg", "pixelsPerUnit": 128, "pivot": [0.5, 0], "border": [24, 110, 24, 44]},
    {"name": "boxed", "file": "tubes/boxed.svg", "worldSize": [2, 1]}
  ]})");
  ASSERT_TRUE(Sprites::LoadManifest(manifest));
  EXPECT_EQ(Sprites::Count(), 3);
  EXPECT_TRUE(Debug::Captured().empty()) << Debug::Captured().front().text;

  auto ball = Sprites::Find("ball");
  ASSERT_TRUE(ball);
  // 1 world unit at 128 pixels per unit gives 128 pixels each way.
  EXPECT_EQ(ball->pixelSize, Vector2(128, 128));
  EXPECT_EQ(ball->path, dir / "ball.svg");
  auto tube = Sprites::Find("tube");
  ASSERT_TRUE(tube);
  EXPECT_EQ(tube->pixelSize, Vector2(160, 512)) << "the SVG's own size when only pixelsPerUnit is given";
  // 160 / 128 = 1.25 and 512 / 128 = 4.
  EXPECT_EQ(tube->worldSize(), Vector2(1.25f, 4));
  EXPECT_EQ(tube->pivot, Vector2(0.5f, 0));
  // The border is listed as left, bottom, right, top, so 110 is the bottom and 44 the top. The
  // world border is the same in units: 44 / 128.
  EXPECT_FLOAT_EQ(tube->border.bottom, 110);
  EXPECT_FLOAT_EQ(tube->worldBorder().top, 44.0f / 128);
  auto boxed = Sprites::Find("boxed");
  ASSERT_TRUE(boxed);
  // The view box is 64 wide and the world width is 2, so there are 32 pixels per unit.
  EXPECT_FLOAT_EQ(boxed->pixelsPerUnit, 32) << "the view box's width over the world width";
}

// One faulty manifest entry as raw JSON, with a piece of text that its warning must contain.
struct BadEntry {
  const char* name;
  const char* entry;
  const char* why;
};

class SpriteManifestBadEntry : public SpriteManifestTest, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(SpriteManifestBadEntry, IsSkippedWithAWarningAndTheRestLoads) {
  // The faulty entry comes first, so finding "good" shows that loading went on after it.
  fs::path manifest = Write("manifest.json", std::string(R"({"sprites": [)") + GetParam().entry +
                                                 R"(, {"name": "good", "file": "g.svg", "pixelsPerUnit": 100,
                                                     "worldSize": [1, 2]}]})");
  ASSERT_TRUE(Sprites::LoadManifest(manifest));
  EXPECT_EQ(Sprites::Names(), std::vector<std::string>{"good"});
  // Exactly one warning is expected, so an entry with a second fault would fail here whatever its
  // text.
  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_EQ(Debug::Captured()[0].level, LogLevel::Warning);
  EXPECT_NE(Debug::Captured()[0].text.find(GetParam().why), std::string::npos) << Debug::Captured()[0].text;
}

// UnreadableSvg gives only pixelsPerUnit, so its file must be read for the size. The entries with
// both values name files that are missing too, and are not warned about for that. In BorderTooWide
// the picture is 1 * 10 = 10 pixels wide, while the left and right borders take 6 + 6 = 12.
INSTANTIATE_TEST_SUITE_P(
    Entries, SpriteManifestBadEntry,
    ::testing::Values(
        BadEntry{"NoName", R"({"file": "a.svg", "pixelsPerUnit": 100, "worldSize": [1, 1]})", "no name"},
        BadEntry{"NotAnObject", R"(42)", "not an object"},
        BadEntry{"EscapesTheFolder",
                 R"({"name": "x", "file": "../../etc/passwd", "pixelsPerUnit": 1, "worldSize": [1, 1]})",
                 "inside the art folder"},
        BadEntry{"AbsolutePath",
                 R"({"name": "x", "file": "/tmp/x.svg", "pixelsPerUnit": 1, "worldSize": [1, 1]})",
                 "inside the art folder"},
        BadEntry{"NoSize", R"({"name": "x", "file": "x.svg"})", "neither pixelsPerUnit nor worldSize"},
        BadEntry{"UnreadableSvg", R"({"name": "x", "file": "missing.svg", "pixelsPerUnit": 100})",
                 "cannot be read"},
        BadEntry{"ZeroPixelsPerUnit",
                 R"({"name": "x", "file": "x.svg", "pixelsPerUnit": 0, "worldSize": [1, 1]})",
                 "pixelsPerUnit"},
        BadEntry{"NegativeWorldSize",
                 R"({"name": "x", "file": "x.svg", "pixelsPerUnit": 10, "worldSize": [-1, 1]})", "worldSize"},
        BadEntry{
            "PivotOutside",
            R"({"name": "x", "file": "x.svg", "pixelsPerUnit": 10, "worldSize": [1, 1], "pivot": [2, 0]})",
            "pivot"},
        BadEntry{
            "BorderTooWide",
            R"({"name": "x", "file": "x.svg", "pixelsPerUnit": 10, "worldSize": [1, 1], "border": [6, 0, 6, 0]})",
            "wider than the picture"},
        BadEntry{
            "BorderNotFour",
            R"({"name": "x", "file": "x.svg", "pixelsPerUnit": 10, "worldSize": [1, 1], "border": [1, 2]})",
            "four numbers"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteManifestTest, AFileThatIsNotAManifestChangesNothing) {
  // A sprite registered beforehand shows that a failed load neither clears the registry nor adds
  // to it.
  Sprites::Register({"kept", "kept.svg", {}, {10, 10}, 10, {0.5f, 0.5f}, {}});
  // The three failures are an absent file, JSON that breaks off, and valid JSON without a sprites
  // list. Each logs one error, while a single bad entry gives only a warning and LoadManifest
  // still returns true.
  EXPECT_FALSE(Sprites::LoadManifest(dir / "absent.json"));
  EXPECT_FALSE(Sprites::LoadManifest(Write("broken.json", "{\"sprites\": [")));
  EXPECT_FALSE(Sprites::LoadManifest(Write("other.json", "{\"sounds\": []}")));
  EXPECT_EQ(Sprites::Names(), std::vector<std::string>{"kept"});
  EXPECT_EQ(Debug::Captured().size(), 3u);
  for (const LogLine& l : Debug::Captured()) EXPECT_EQ(l.level, LogLevel::Error);
}

TEST_F(SpriteManifestTest, TheGamesArtManifestLoadsCleanly) {
  fs::path manifest = fs::path(BALLSORT_SOURCE_DIR) / "assets/art/manifest.json";
  if (!fs::exists(manifest)) GTEST_SKIP() << "no art manifest in this tree";
  ASSERT_TRUE(Sprites::LoadManifest(manifest));
  EXPECT_GT(Sprites::Count(), 0);
  for (const LogLine& l : Debug::Captured()) ADD_FAILURE() << l.text;
  // An entry with both sizes loads without its file being read, so the files are checked here
  // separately.
  for (const std::string& name : Sprites::Names()) EXPECT_TRUE(fs::exists(Sprites::Find(name)->path)) << name;
}

TEST_F(SpriteManifestTest, ARendererKeepsItsPictureWhenTheRegistryChanges) {
  // The renderer shares ownership of the sprite it was given. Replacing the name and clearing the
  // registry therefore leave its picture alive.
  auto first = Sprites::Register({"ball", "a.svg", {}, {100, 100}, 100, {0.5f, 0.5f}, {}});
  auto* r = GameObject::Create("ball")->AddComponent<SpriteRenderer>();
  r->set_sprite(first);
  Sprites::Register({"ball", "b.svg", {}, {200, 200}, 100, {0.5f, 0.5f}, {}});
  Sprites::Clear();
  ASSERT_TRUE(r->sprite());
  EXPECT_EQ(r->sprite()->file, "a.svg");
  // Setting by name looks in the registry, which is empty now. The call returns false, logs the
  // name and leaves the current picture in place.
  EXPECT_FALSE(r->set_sprite("ball")) << "the name is gone";
  EXPECT_TRUE(Debug::Contains("the sprite 'ball' is not known"));
  EXPECT_EQ(r->sprite()->file, "a.svg");
  // A sprite without a name is not registered, and the caller gets null.
  EXPECT_EQ(Sprites::Register({"", "x.svg", {}, {1, 1}, 1, {}, {}}), nullptr);
}

using SpriteRendererTest = SceneFixture;

TEST_F(SpriteRendererTest, BoundsFollowPivotFlipAndTheTransform) {
  // The picture measures 1.25 by 4 units, and its pivot is at the middle of the bottom edge.
  auto tube =
      std::make_shared<const Sprite>(Sprite{"tube", "", {}, {160, 512}, 128, {0.5f, 0}, {24, 110, 24, 44}});
  GameObject* parent = GameObject::Create("board");
  parent->transform()->set_localScale({2, 2, 1});
  parent->transform()->set_position({1, 0, 0});
  GameObject* go = GameObject::Create("tube", parent->transform());
  go->transform()->set_localPosition({0, 1, 0});
  auto* r = go->AddComponent<SpriteRenderer>();
  r->set_sprite(tube);

  // The pivot is the local origin, so the left edge is at -0.5 * 1.25 = -0.625 and the bottom at
  // 0.
  Rect local = r->localBounds();
  EXPECT_FLOAT_EQ(local.x, -0.625f);
  EXPECT_FLOAT_EQ(local.y, 0);
  EXPECT_FLOAT_EQ(local.height, 4);
  // The parent's scale of 2 applies to the child's offset as well as to the picture. The pivot
  // lands at (1, 0) + 2 * (0, 1) = (1, 2), the left edge at 1 - 2 * 0.625 = -0.25, and the height
  // is 2 * 4 = 8.
  Rect world = r->bounds();
  EXPECT_FLOAT_EQ(world.x, 1 - 1.25f);
  EXPECT_FLOAT_EQ(world.y, 2);
  EXPECT_FLOAT_EQ(world.height, 8);

  r->set_flipY(true);
  EXPECT_FLOAT_EQ(r->localBounds().y, -4) << "a flip mirrors about the pivot";
  r->set_flipY(false);

  // A quarter turn lays the tube to the left of its pivot. Its 8 units of height run from x = -7
  // to x = 1, so the right edge is at the pivot's x.
  go->transform()->set_localRotation(90);
  world = r->bounds();
  EXPECT_NEAR(world.width, 8, 1e-4) << "a turned picture's box is as wide as it was high";
  EXPECT_NEAR(world.xMax(), 1, 1e-4);
}

TEST_F(SpriteRendererTest, SlicedSizeStartsAtThePictureAndKeepsItsWidth) {
  auto tube =
      std::make_shared<const Sprite>(Sprite{"tube", "", {}, {160, 512}, 128, {0.5f, 0}, {24, 110, 24, 44}});
  auto* r = GameObject::Create("tube")->AddComponent<SpriteRenderer>();
  EXPECT_EQ(r->bounds().width, 0) << "nothing to draw without a sprite";
  r->set_sprite(tube);
  r->set_drawMode(SpriteDrawMode::Sliced);
  // Before any size is set, sliced mode starts from the picture's own 160 / 128 by 512 / 128
  // units.
  EXPECT_EQ(r->size(), Vector2(1.25f, 4));
  // The layout changes only the height of the tube picture.
  r->set_size({r->size().x, 5.5f});
  EXPECT_EQ(r->size(), Vector2(1.25f, 5.5f));
  EXPECT_FLOAT_EQ(r->localBounds().height, 5.5f);
  r->set_drawMode(SpriteDrawMode::Simple);
  EXPECT_EQ(r->size(), Vector2(1.25f, 4)) << "simple mode draws the picture's own size";
  r->set_drawMode(SpriteDrawMode::Sliced);
  // The sliced size is kept while simple mode ignores it, so switching back brings 5.5 and not 4.
  EXPECT_EQ(r->size(), Vector2(1.25f, 5.5f));

  nlohmann::json j;
  // Six hex digits leave the alpha at full, which the summary writes out as the last "ff".
  r->set_color(*Color::FromHex("#ff8000"));
  r->set_sortingOrder(5);
  r->DumpSummary(j);
  EXPECT_EQ(j["sprite"], "tube");
  EXPECT_EQ(j["color"], "#ff8000ff");
  EXPECT_EQ(j["sortingOrder"], 5);
}

// The order matters to code that goes through this list, so a renderer that comes back must return
// to its old place and not to the end.
TEST_F(SpriteRendererTest, ActiveListHoldsEnabledRenderersOfActiveObjectsInCreationOrder) {
  auto* a = GameObject::Create("a")->AddComponent<SpriteRenderer>();
  auto* b = GameObject::Create("b")->AddComponent<SpriteRenderer>();
  auto* c = GameObject::Create("c")->AddComponent<SpriteRenderer>();
  EXPECT_EQ(SpriteRenderer::Active(), (std::vector<SpriteRenderer*>{a, b, c}));
  // The two ways of leaving the list are tried separately: one renderer is disabled itself, the
  // other sits on an inactive object.
  a->set_enabled(false);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(SpriteRenderer::Active(), (std::vector<SpriteRenderer*>{c}));
  a->set_enabled(true);
  b->gameObject()->SetActive(true);
  EXPECT_EQ(SpriteRenderer::Active(), (std::vector<SpriteRenderer*>{a, b, c})) << "back in creation order";
  // A copy counts as newly created, so its renderer comes last even though its source is first.
  GameObject* copy = Instantiate(a->gameObject());
  EXPECT_EQ(SpriteRenderer::Active().back(), copy->GetComponent<SpriteRenderer>());
  Destroy(b->gameObject());
  // The count is taken after a frame has run, when the destroyed object's renderer has left the
  // list: a, b, c and the copy less b make 3.
  Frame();
  EXPECT_EQ(SpriteRenderer::Active().size(), 3u);
}

}  // namespace
