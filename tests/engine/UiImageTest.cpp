// Images: which part a fill shows (linear and radial, every origin and direction), the polygon the
// renderer draws for it, the kept aspect of a sprite and the native size.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "tests/engine/UiFixture.h"

using namespace engine;

namespace {

using FM = Image::FillMethod;

// One row of the fill table: how the image is filled, a point, and whether the fill reaches it.
// The origin is a plain number because its meaning depends on the method, with edges for the
// linear fills and starting sides for the radial one.
struct FillCase {
  const char* name;
  FM method;
  int origin;
  bool clockwise;
  float amount;
  Vector2 point;  // 0..1 across the rect
  bool filled;
};

// Holds a filled image of 200 x 100 with its pivot in the middle, so its local rect runs from
// {-100, -50} to {100, 50}. Being wider than tall, it also shows up mistakes that a square would
// hide.
struct ImageTest : UiFixture {
  void SetUp() override {
    UiFixture::SetUp();
    canvas = MakeCanvas();
    rt = MakeRect("img", canvas, {0, 0}, {200, 100});
    image = rt->gameObject()->AddComponent<Image>();
    image->type = Image::Type::Filled;
  }
  // Turns a 0..1 position into the image's local space: {0.2, 0.5} becomes {-100 + 40, -50 + 50} =
  // {-60, 0}. Values outside 0..1 give points outside the rect, which one case relies on.
  Vector2 Local(Vector2 n) const {
    Rect r = rt->rect();
    return {r.x + n.x * r.width, r.y + n.y * r.height};
  }
  // Makes a sprite with only a name, a size and a density, which is all these tests need from it.
  static std::shared_ptr<const Sprite> MakeSprite(const std::string& name, Vector2 pixels, float ppu = 100) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->pixelSize = pixels;
    s->pixelsPerUnit = ppu;
    return s;
  }
  Canvas* canvas = nullptr;
  RectTransform* rt = nullptr;
  Image* image = nullptr;
};

struct ImageFill : ImageTest, ::testing::WithParamInterface<FillCase> {};

// Sets all four fill values before asking about the point, so no case depends on the image's
// defaults.
TEST_P(ImageFill, ShowsThePartTheFillReaches) {
  const FillCase& c = GetParam();
  image->fillMethod = c.method;
  image->fillOrigin = c.origin;
  image->fillClockwise = c.clockwise;
  image->set_fillAmount(c.amount);
  EXPECT_EQ(image->IsFilledAt(Local(c.point)), c.filled);
}

// The linear cases come in pairs on either side of the fill's edge: a quarter from the left ends
// at 0.25, so 0.2 is in and 0.3 is out. Clockwise from the bottom goes left first, so a quarter
// fills the lower left and three quarters leave out the lower right. The last rows cover an empty
// fill, a full one and a point beyond the rect.
INSTANTIATE_TEST_SUITE_P(
    Fills, ImageFill,
    ::testing::Values(
        FillCase{"LeftQuarterInside", FM::Horizontal, Image::Left, true, 0.25f, {0.2f, 0.5f}, true},
        FillCase{"LeftQuarterOutside", FM::Horizontal, Image::Left, true, 0.25f, {0.3f, 0.5f}, false},
        FillCase{"RightQuarterInside", FM::Horizontal, Image::Right, true, 0.25f, {0.8f, 0.5f}, true},
        FillCase{"RightQuarterOutside", FM::Horizontal, Image::Right, true, 0.25f, {0.7f, 0.5f}, false},
        FillCase{"BottomHalfInside", FM::Vertical, Image::Bottom, true, 0.5f, {0.5f, 0.4f}, true},
        FillCase{"BottomHalfOutside", FM::Vertical, Image::Bottom, true, 0.5f, {0.5f, 0.6f}, false},
        FillCase{"TopHalfInside", FM::Vertical, Image::Top, true, 0.5f, {0.5f, 0.6f}, true},
        FillCase{"TopHalfOutside", FM::Vertical, Image::Top, true, 0.5f, {0.5f, 0.4f}, false},
        FillCase{"RadialBottomClockwiseGoesLeft",
                 FM::Radial360,
                 Image::RadialBottom,
                 true,
                 0.25f,
                 {0.25f, 0.25f},
                 true},
        FillCase{"RadialBottomClockwiseNotRight",
                 FM::Radial360,
                 Image::RadialBottom,
                 true,
                 0.25f,
                 {0.75f, 0.25f},
                 false},
        FillCase{"RadialBottomClockwiseNotUp",
                 FM::Radial360,
                 Image::RadialBottom,
                 true,
                 0.25f,
                 {0.25f, 0.75f},
                 false},
        FillCase{"RadialBottomAnticlockwiseGoesRight",
                 FM::Radial360,
                 Image::RadialBottom,
                 false,
                 0.25f,
                 {0.75f, 0.25f},
                 true},
        FillCase{"RadialBottomAnticlockwiseNotLeft",
                 FM::Radial360,
                 Image::RadialBottom,
                 false,
                 0.25f,
                 {0.25f, 0.25f},
                 false},
        FillCase{"RadialTopClockwiseGoesRight",
                 FM::Radial360,
                 Image::RadialTop,
                 true,
                 0.25f,
                 {0.75f, 0.75f},
                 true},
        FillCase{
            "RadialTopClockwiseNotLeft", FM::Radial360, Image::RadialTop, true, 0.25f, {0.25f, 0.75f}, false},
        FillCase{"RadialRightHalfIsTheLowerHalf",
                 FM::Radial360,
                 Image::RadialRight,
                 true,
                 0.5f,
                 {0.5f, 0.25f},
                 true},
        FillCase{"RadialRightHalfNotTheUpperHalf",
                 FM::Radial360,
                 Image::RadialRight,
                 true,
                 0.5f,
                 {0.5f, 0.75f},
                 false},
        FillCase{"RadialLeftAnticlockwiseHalfIsLower",
                 FM::Radial360,
                 Image::RadialLeft,
                 false,
                 0.5f,
                 {0.5f, 0.2f},
                 true},
        FillCase{"RadialLeftAnticlockwiseHalfNotUpper",
                 FM::Radial360,
                 Image::RadialLeft,
                 false,
                 0.5f,
                 {0.5f, 0.8f},
                 false},
        FillCase{"RadialThreeQuartersMissesTheLastQuadrant",
                 FM::Radial360,
                 Image::RadialBottom,
                 true,
                 0.75f,
                 {0.75f, 0.25f},
                 false},
        FillCase{"RadialThreeQuartersHasTheThird",
                 FM::Radial360,
                 Image::RadialBottom,
                 true,
                 0.75f,
                 {0.75f, 0.75f},
                 true},
        FillCase{"EmptyShowsNothing", FM::Radial360, Image::RadialBottom, true, 0, {0.5f, 0.5f}, false},
        FillCase{"FullShowsEverything", FM::Horizontal, Image::Left, true, 1, {0.99f, 0.5f}, true},
        FillCase{"OutsideTheRect", FM::Horizontal, Image::Left, true, 1, {1.1f, 0.5f}, false}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Area by the shoelace formula, positive when the corners run anticlockwise. The triangle {0, 0},
// {2, 0}, {0, 2} adds up 0 + 4 + 0 and gives 2. An empty list gives 0.
float SignedArea(const std::vector<Vector2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    // The remainder joins the last corner back to the first, which closes the outline.
    const Vector2 &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// The polygon the renderer draws covers the same share of the rect as the fill and agrees with the
// per-point test: every fan triangle's centre is inside the fill.
TEST_F(ImageTest, FillPolygonMatchesTheFill) {
  const float area = 200 * 100;
  for (FM method : {FM::Horizontal, FM::Vertical, FM::Radial360}) {
    // A radial fill can start from four sides, a linear one from two ends.
    for (int origin = 0; origin < (method == FM::Radial360 ? 4 : 2); ++origin) {
      for (bool clockwise : {true, false}) {
        // Eighths also stop halfway between the sides, where a radial fill ends at a corner of the
        // rect, which quarters alone would not try.
        for (int eighths = 0; eighths <= 8; ++eighths) {
          image->fillMethod = method;
          image->fillOrigin = origin;
          image->fillClockwise = clockwise;
          image->set_fillAmount(eighths / 8.0f);
          std::vector<Vector2> poly = image->FillPolygon();
          std::string what = std::string(FillMethodName(method)) + " origin " + std::to_string(origin) +
                             (clockwise ? " cw " : " ccw ") + std::to_string(eighths) + "/8";
          // An empty fill gives no corners at all rather than a flat polygon, so there is nothing
          // to measure.
          if (eighths == 0) {
            EXPECT_TRUE(poly.empty()) << what;
            continue;
          }
          // Equal amounts must cover equal areas although the rect is not square. One eighth from
          // the bottom has to reach the corner, a triangle of 100 x 50 / 2 = 2500 out of 20000; a
          // true 45 degrees would cover only 1250. The sign also requires anticlockwise corners,
          // even for clockwise fills.
          EXPECT_NEAR(SignedArea(poly), area * eighths / 8.0f, 1.0f) << what;
          // Splits the polygon into triangles that share its first corner. That corner must see
          // all the others: a three-quarter fill has a notch, and a fan from a badly chosen corner
          // would cut across it.
          for (size_t i = 1; i + 1 < poly.size(); ++i) {
            Vector2 centre = (poly[0] + poly[i] + poly[i + 1]) / 3;
            EXPECT_TRUE(image->IsFilledAt(centre)) << what << " triangle " << i;
          }
        }
      }
    }
  }
}

TEST_F(ImageTest, FillAmountStaysWithinZeroAndOne) {
  // NaN needs its own case because every comparison with it is false, so an ordinary clamp could
  // let it through. It has to end up as 0.
  for (auto [in, out] : std::vector<std::pair<float, float>>{{-1, 0}, {2, 1}, {0.3f, 0.3f}, {NAN, 0}}) {
    image->set_fillAmount(in);
    EXPECT_FLOAT_EQ(image->fillAmount(), out) << in;
  }
}

// An amount of zero would hide a filled image, but a simple one ignores it and still gives the
// four corners of its rect.
TEST_F(ImageTest, AFillOnlyMattersForFilledImages) {
  image->type = Image::Type::Simple;
  image->set_fillAmount(0);
  EXPECT_TRUE(image->IsFilledAt({0, 0}));
  EXPECT_EQ(image->FillPolygon().size(), 4u);
}

// Fits a sprite into a 300 x 300 rect without distorting it, and lets the pivot decide where the
// spare room goes.
TEST_F(ImageTest, PreserveAspectFitsTheSpriteByThePivot) {
  rt->set_sizeDelta({300, 300});
  image->type = Image::Type::Simple;
  image->sprite = MakeSprite("wide", {200, 100});
  Rect r = image->DrawRect();
  EXPECT_EQ(r.width, 300);  // without the flag the whole rect
  image->preserveAspect = true;
  r = image->DrawRect();
  // The 2:1 sprite fills the width of 300 and gets a height of 150. With the pivot in the middle,
  // the spare 150 is split evenly, so the picture starts at -75.
  EXPECT_FLOAT_EQ(r.x, -150);
  EXPECT_FLOAT_EQ(r.y, -75);
  EXPECT_FLOAT_EQ(r.height, 150);
  rt->set_pivot({0, 0});
  r = image->DrawRect();
  EXPECT_FLOAT_EQ(r.y, 0);  // rests on the pivot's edge
  image->sprite = MakeSprite("tall", {100, 200});
  rt->set_pivot({1, 0.5f});
  r = image->DrawRect();
  // With the pivot on the right edge the rect runs from -300 to 0. The 1:2 sprite is 150 wide and
  // keeps to that edge, so it starts at -150.
  EXPECT_FLOAT_EQ(r.x, -150);
  EXPECT_FLOAT_EQ(r.width, 150);
  // This point is inside the rect but in the empty part left of the picture, so it does not count
  // as filled.
  EXPECT_FALSE(image->IsFilledAt({-200, 0}));
  image->type = Image::Type::Sliced;  // sliced pictures always stretch
  EXPECT_FLOAT_EQ(image->DrawRect().width, 300);
}

// At 100 pixels per unit the size equals the pixels. At 200 the same 256 x 128 picture is twice as
// dense and takes half the room, 128 x 64.
TEST_F(ImageTest, NativeSizeUsesTheSpritesDensity) {
  image->sprite = MakeSprite("icon", {256, 128});
  image->SetNativeSize();
  EXPECT_EQ(rt->sizeDelta(), Vector2(256, 128));
  image->sprite = MakeSprite("hd", {256, 128}, 200);
  image->SetNativeSize();
  EXPECT_EQ(rt->sizeDelta(), Vector2(128, 64));
}

TEST_F(ImageTest, SummaryTellsTheFill) {
  image->sprite = MakeSprite("ring", {64, 64});
  image->set_fillAmount(0.5f);
  nlohmann::json j;
  image->DumpSummary(j);
  EXPECT_EQ(j["sprite"], "ring");
  EXPECT_EQ(j["imageType"], "filled");
  // The method was never set here, so this also fixes radial as the default one.
  EXPECT_EQ(j["fillMethod"], "radial360");
  EXPECT_FLOAT_EQ(j["fillAmount"].get<float>(), 0.5f);
}

}  // namespace
