// Canvas scaling and rect transform layout: anchors, pivots and offsets on two screens, resizes,
// re-parenting, clones and rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "tests/engine/UiFixture.h"

using namespace engine;

namespace {

// Checks where canvas elements land on screen against rectangles worked out by hand. Two
// parameterised suites run a table through one body each: canvas scale against screen size, then
// anchor layouts on a reference screen and a smaller one. The remaining tests share a fixture
// holding one canvas, change a parent, offset, pivot, rotation or scale, and measure again. Rects
// are a lower-left corner plus a size, with y growing upwards, and one canvas unit is one pixel
// until a test changes the resolution. After such a change the canvas has to be refreshed,
// directly or by a frame, before anything is measured.
void ExpectRect(Rect got, Rect want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

void ExpectVec(Vector2 got, Vector2 want, const std::string& what = "") {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
}

// The name becomes the suffix of the generated test name, so within one table it must be unique
// and made of letters and digits only.
struct ScaleCase {
  const char* name;
  Canvas::ScaleMode mode;
  float match;
  int width, height;
  float scale;
};

class CanvasScale : public UiFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScale, FollowsTheScreen) {
  const ScaleCase& c = GetParam();
  Screen::SetResolution(c.width, c.height);
  Canvas* canvas = MakeCanvas();
  canvas->uiScaleMode = c.mode;
  canvas->matchWidthOrHeight = c.match;
  // Set for each row, though only the ConstantPixels row expects a scale of 2; the other rows
  // thereby also show that the factor is ignored when scaling with the screen.
  canvas->constantScaleFactor = 2;
  // The mode and match were written straight to fields after the canvas was made, so the scale has
  // to be recomputed before it is read.
  canvas->Refresh();
  EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
  // The canvas covers the screen exactly, whatever its size in canvas units.
  ExpectRect(canvas->rectTransform()->GetScreenRect(), {0, 0, float(c.width), float(c.height)}, c.name);
  // The canvas's own size is the screen size divided by the scale: 1536 pixels at 1.422222 make
  // 1080 units, so multiplying back must return the pixel width.
  EXPECT_NEAR(canvas->rectTransform()->rect().width * c.scale, float(c.width), 0.01f);
}

using SM = Canvas::ScaleMode;
// Match 0 follows the width ratio to 1080, match 1 the height ratio to 1920, and values between
// blend the two ratios by their logarithms. On 1080 x 2340 the ratios are 1 and 1.21875; halfway
// gives sqrt(1.21875) = 1.103970, where a plain average would give 1.109375.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScale,
    ::testing::Values(ScaleCase{"Reference", SM::ScaleWithScreenSize, 0, 1080, 1920, 1},
                      ScaleCase{"SmallPhone", SM::ScaleWithScreenSize, 0, 720, 1280, 2.0f / 3},
                      ScaleCase{"LargePhone", SM::ScaleWithScreenSize, 0, 1440, 2560, 4.0f / 3},
                      ScaleCase{"TallPhoneByWidth", SM::ScaleWithScreenSize, 0, 1080, 2340, 1},
                      ScaleCase{"TallPhoneByHeight", SM::ScaleWithScreenSize, 1, 1080, 2340, 1.21875f},
                      ScaleCase{"TallPhoneHalfway", SM::ScaleWithScreenSize, 0.5f, 1080, 2340, 1.103970f},
                      ScaleCase{"TabletByWidth", SM::ScaleWithScreenSize, 0, 1536, 2048, 1.422222f},
                      ScaleCase{"TabletByHeight", SM::ScaleWithScreenSize, 1, 1536, 2048, 1.066667f},
                      ScaleCase{"ConstantPixels", SM::ConstantPixelSize, 0, 720, 1280, 2}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// The first five vectors are the inputs and the two rects the expected pixels. Where the anchors
// coincide on an axis, size is the element's extent there; where they differ, it is added to the
// span between them, so -20 means 20 units smaller than the span.
struct LayoutCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, position, size;
  Rect onReference;  // 1080 x 1920: one canvas unit per pixel
  Rect onSmall;      // 720 x 1440: the canvas is 1080 x 2160 units of 2/3 pixel
};

class RectLayout : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RectLayout, PlacesTheElementOnBothScreens) {
  const LayoutCase& c = GetParam();
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = MakeRect("e", canvas, {}, {});
  rt->SetLayout(c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
  ExpectRect(rt->GetScreenRect(), c.onReference, std::string(c.name) + " on 1080x1920");

  Screen::SetResolution(720, 1440);
  // Without this frame the rect would still be measured at the old scale and canvas height.
  Frame();  // the canvas notices the new screen
  ExpectRect(rt->GetScreenRect(), c.onSmall, std::string(c.name) + " on 720x1440");
  // A new screen may only change the computed rect. If the resize wrote back into the position or
  // size, the element would drift with each further resize.
  ExpectVec(rt->anchoredPosition(), c.position);
  ExpectVec(rt->sizeDelta(), c.size);
  Rect r = c.onSmall;
  // Dividing by the scale of 2/3 is multiplying by 1.5, which takes the expected pixels back to
  // canvas units.
  ExpectRect(rt->GetCanvasRect(), {r.x * 1.5f, r.y * 1.5f, r.width * 1.5f, r.height * 1.5f}, "canvas units");
  // Under an overlay canvas the world position is the pivot's screen position.
  Vector2 pivotOnScreen{r.x + r.width * c.pivot.x, r.y + r.height * c.pivot.y};
  EXPECT_NEAR(rt->position().x, pivotOnScreen.x, 0.01f);
  EXPECT_NEAR(rt->position().y, pivotOnScreen.y, 0.01f);
}

constexpr float kT = 2.0f / 3;  // pixels per canvas unit on the small screen
// LeftColumn traced: the anchors span the full height, so the height is 1920 - 100 = 1820, and the
// pivot at half height sits at 960, putting the bottom at 960 - 910 = 50. On the small screen the
// canvas is 2160 units high, so the height becomes 2060 and the bottom stays at 1080 - 1030 = 50
// units, times kT for pixels. MiddleHalfWidth takes its width from anchors at a quarter and three
// quarters: 0.5 * 1080 = 540.
INSTANTIATE_TEST_SUITE_P(Anchors, RectLayout,
                         ::testing::Values(LayoutCase{"Centred",
                                                      {.5f, .5f},
                                                      {.5f, .5f},
                                                      {.5f, .5f},
                                                      {0, 0},
                                                      {200, 100},
                                                      {440, 910, 200, 100},
                                                      {440 * kT, 1030 * kT, 200 * kT, 100 * kT}},
                                           LayoutCase{"TopRightCorner",
                                                      {1, 1},
                                                      {1, 1},
                                                      {1, 1},
                                                      {-20, -20},
                                                      {100, 100},
                                                      {960, 1800, 100, 100},
                                                      {960 * kT, 2040 * kT, 100 * kT, 100 * kT}},
                                           LayoutCase{"StretchedWithMargins",
                                                      {0, 0},
                                                      {1, 1},
                                                      {.5f, .5f},
                                                      {0, 0},
                                                      {-20, -20},
                                                      {10, 10, 1060, 1900},
                                                      {10 * kT, 10 * kT, 1060 * kT, 2140 * kT}},
                                           LayoutCase{"BottomBand",
                                                      {0, 0},
                                                      {1, 0},
                                                      {.5f, 0},
                                                      {0, 50},
                                                      {0, 200},
                                                      {0, 50, 1080, 200},
                                                      {0, 50 * kT, 1080 * kT, 200 * kT}},
                                           LayoutCase{"LeftColumn",
                                                      {0, 0},
                                                      {0, 1},
                                                      {0, .5f},
                                                      {30, 0},
                                                      {120, -100},
                                                      {30, 50, 120, 1820},
                                                      {30 * kT, 50 * kT, 120 * kT, 2060 * kT}},
                                           LayoutCase{"MiddleHalfWidth",
                                                      {.25f, .5f},
                                                      {.75f, .5f},
                                                      {.5f, 0},
                                                      {0, -40},
                                                      {0, 80},
                                                      {270, 920, 540, 80},
                                                      {270 * kT, 1040 * kT, 540 * kT, 80 * kT}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           return std::string(info.param.name);
                         });

// The canvas is made after the base SetUp and before each test body, so these tests start from the
// 1080 x 1920 layout, whose centre is (540, 960).
struct RectTransformTest : UiFixture {
  void SetUp() override {
    UiFixture::SetUp();
    canvas = MakeCanvas();
  }
  Canvas* canvas = nullptr;
};

// The panel covers 10 to 1070 across and 10 to 1910 up. The child hangs from its top-left corner,
// so its left is 10 + 5 = 15 and its bottom 1910 - 5 - 50 = 1855. On the small screen the panel's
// top is at 2150 units, which gives 2095.
TEST_F(RectTransformTest, ChildrenFollowAStretchedParentAcrossScreens) {
  RectTransform* panel = MakeRect("panel", canvas, {}, {});
  panel->SetLayout({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20});
  RectTransform* child = MakeRect("child", panel, {5, -5}, {50, 50}, {0, 1}, {0, 1});
  ExpectRect(child->GetScreenRect(), {15, 1855, 50, 50}, "reference");
  Screen::SetResolution(720, 1440);
  Frame();
  ExpectRect(child->GetScreenRect(), {15 * kT, 2095 * kT, 50 * kT, 50 * kT}, "small");
}

// The child is pinned to the panel's top-left corner, so its own anchored position stays put while
// its screen rect follows that corner. The corner starts at (340, 1160); at 600 x 200 it is (240,
// 1060), and the child's bottom is 1060 - 10 - 50 = 1000.
TEST_F(RectTransformTest, ResizingAParentKeepsTheChildsAnchoredPosition) {
  RectTransform* panel = MakeRect("panel", canvas, {0, 0}, {400, 400});
  RectTransform* child = MakeRect("child", panel, {10, -10}, {100, 50}, {0, 1}, {0, 1});
  ExpectRect(child->GetScreenRect(), {350, 1100, 100, 50}, "before");
  panel->set_sizeDelta({600, 200});
  ExpectVec(child->anchoredPosition(), Vector2(10, -10));
  ExpectRect(child->GetScreenRect(), {250, 1000, 100, 50}, "after");
  panel->set_pivot({0, 0});  // the panel's rect now starts at its position
  ExpectRect(panel->GetScreenRect(), {540, 960, 600, 200}, "panel by its corner");
  ExpectRect(child->GetScreenRect(), {550, 1100, 100, 50}, "child with the panel");
}

// offsetMin is the lower-left corner measured from anchorMin and offsetMax the upper-right corner
// measured from anchorMax. Setting one must leave the opposite corner alone, which means position
// and size both have to change: moving the right edge from 100 to 150 widens 200 to 250 while x
// stays 440.
TEST_F(RectTransformTest, OffsetsMoveOneCornerEach) {
  RectTransform* rt = MakeRect("e", canvas, {0, 0}, {200, 100});
  ExpectVec(rt->offsetMin(), Vector2(-100, -50));
  ExpectVec(rt->offsetMax(), Vector2(100, 50));
  rt->set_offsetMax({150, 50});
  ExpectRect(rt->GetScreenRect(), {440, 910, 250, 100}, "right edge moved");
  rt->set_offsetMin({-100, -150});
  ExpectRect(rt->GetScreenRect(), {440, 810, 250, 200}, "bottom edge moved");
  ExpectVec(rt->offsetMin(), Vector2(-100, -150));
  ExpectVec(rt->offsetMax(), Vector2(150, 50));

  RectTransform* full = MakeRect("full", canvas, {}, {});
  full->StretchToParent();
  // With stretched anchors the offsets act as margins, negative ones pointing inwards from the top
  // right: the width is 1080 - 10 - 30 = 1040 and the height 1920 - 20 - 40 = 1860.
  full->set_offsetMin({10, 20});
  full->set_offsetMax({-30, -40});
  ExpectRect(full->GetScreenRect(), {10, 20, 1040, 1860}, "stretched");
  // Axis 0 is the width. The anchors stay stretched, so the stored size delta has to become 500 -
  // 1080 = -580 for the rect to measure 500.
  full->SetSizeWithCurrentAnchors(0, 500);
  EXPECT_NEAR(full->rect().width, 500, 0.01f);
}

TEST_F(RectTransformTest, ReparentingKeepsWorldOrAnchoredPlacement) {
  RectTransform* a = MakeRect("a", canvas, {-300, 0}, {300, 300});
  RectTransform* b = MakeRect("b", canvas, {300, 400}, {200, 200});
  RectTransform* child = MakeRect("child", a, {10, 10}, {50, 50});
  Rect before = child->GetScreenRect();

  // Keeping the world placement means recomputing the anchored position. The child's centre is
  // (250, 970) and b's is (840, 1360), so the difference is (-590, -390).
  child->SetParent(b, true);
  ExpectRect(child->GetScreenRect(), before, "world kept");
  ExpectVec(child->anchoredPosition(), Vector2(-590, -390));

  child->SetParent(a, true);
  ExpectRect(child->GetScreenRect(), before, "back again");
  ExpectVec(child->anchoredPosition(), Vector2(10, 10));

  // With false the anchored position is carried over unchanged and the element jumps on screen to
  // the same offset from b's centre.
  child->SetParent(b, false);
  ExpectVec(child->anchoredPosition(), Vector2(10, 10));
  ExpectRect(child->GetScreenRect(), {540 + 300 + 10 - 25, 960 + 400 + 10 - 25, 50, 50}, "anchored kept");
}

TEST_F(RectTransformTest, ClonesKeepTheirLayoutUnderANewParent) {
  RectTransform* a = MakeRect("a", canvas, {-300, 0}, {300, 300});
  RectTransform* b = MakeRect("b", canvas, {300, 0}, {100, 100});
  RectTransform* item = MakeRect("item", a, {0, -20}, {0, 40}, {0, 1}, {0, 1});
  // Replaces the fixed anchors given to MakeRect by a stretch along the parent's top edge. A width
  // delta of 0 then means the parent's width: 300 under a, but 100 for the clone under b.
  item->SetLayout({0, 1}, {1, 1}, {.5f, 1}, {0, -20}, {0, 40});
  GameObject* copy = Instantiate(item->gameObject(), b);
  // The clone must carry a RectTransform and not a plain transform; the assertion below stops the
  // test before a null pointer is used.
  auto* rt = dynamic_cast<RectTransform*>(copy->transform());
  ASSERT_NE(rt, nullptr);
  ExpectVec(rt->anchoredPosition(), Vector2(0, -20));
  // Stretched over b's width, 20 below b's top.
  ExpectRect(rt->GetScreenRect(), {790, 960 + 50 - 20 - 40, 100, 40}, "clone");
}

// Anchor and pivot both sit in the lower-left corner, so at scale 1 the anchored position equals
// the screen point. With centre anchors the same move would read (-240, -560).
TEST_F(RectTransformTest, MovingTheTransformMovesTheAnchoredPosition) {
  RectTransform* rt = MakeRect("e", canvas, {0, 0}, {100, 100}, {0, 0}, {0, 0});
  rt->set_position({300, 400, 0});  // a screen point under the overlay canvas
  ExpectVec(rt->anchoredPosition(), Vector2(300, 400));
  ExpectRect(rt->GetScreenRect(), {300, 400, 100, 100}, "moved");
}

// The quarter turn about the centre swaps the extents: 440..640 by 910..1010 becomes 490..590 by
// 860..1060. The point 80 to the right falls outside and the one 80 above comes inside. Corner 0
// at offset (-100, -50) turns counter-clockwise to (50, -100), which is (590, 860).
TEST_F(RectTransformTest, RotationTurnsTheHitArea) {
  RectTransform* rt = MakeRect("e", canvas, {0, 0}, {200, 100});
  EXPECT_TRUE(rt->ContainsScreenPoint({540 + 80, 960}));
  rt->set_localRotation(90);
  ExpectRect(rt->GetScreenRect(), {490, 860, 100, 200}, "turned");
  EXPECT_FALSE(rt->ContainsScreenPoint({540 + 80, 960}));
  EXPECT_TRUE(rt->ContainsScreenPoint({540, 960 + 80}));
  auto corners = rt->GetWorldCorners();
  EXPECT_NEAR(corners[0].x, 590, 0.01f);  // the lower-left corner turned to the lower right
  EXPECT_NEAR(corners[0].y, 860, 0.01f);
}

// The tested point is the element's centre, so only the missing width can explain a miss. The
// second half restores the size and takes the width away through the scale instead, which a check
// of the size alone would not notice.
TEST_F(RectTransformTest, ACollapsedElementIsNeverHit) {
  RectTransform* rt = MakeRect("e", canvas, {0, 0}, {0, 100});
  EXPECT_FALSE(rt->ContainsScreenPoint({540, 960}));
  rt->set_sizeDelta({100, 100});
  rt->set_localScale({0, 1, 1});
  EXPECT_FALSE(rt->ContainsScreenPoint({540, 960}));
}

TEST_F(RectTransformTest, ElementsBuiltBeforeTheCanvasWokeAreLaidOutWithIt) {
  GameObject* root = nullptr;
  RectTransform* child = nullptr;
  {
    // The canvas and its child are built inside this scope and wake when it closes, so the layout
    // is read only after the closing brace.
    ConstructionScope scope;
    root = GameObject::CreateWith<RectTransform>("late");
    root->AddComponent<Canvas>();
    child = MakeRect("child", root->transform(), {0, 0}, {100, 100}, {1, 1}, {1, 1});
  }
  ExpectRect(child->GetScreenRect(), {980, 1820, 100, 100}, "top right");
}

// The object sits under a canvas but has a plain transform. Adding the image still succeeds; the
// mistake is logged with the object's name, and the image then neither takes hits nor is drawn.
TEST_F(RectTransformTest, AGraphicWithoutARectTransformSaysSo) {
  GameObject* go = GameObject::Create("plain", canvas->transform());
  auto* image = go->AddComponent<Image>();
  EXPECT_TRUE(Debug::Contains("Image on 'plain' needs a RectTransform"));
  EXPECT_FALSE(image->Raycast({540, 960}));
  EXPECT_FALSE(image->IsDrawn());
}

}  // namespace
