// Hit areas and the point query the board's touch input relies on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/BoxCollider2D.h"
#include "engine/GameObject.h"
#include "engine/Physics2D.h"
#include "engine/Transform.h"
#include "tests/engine/SceneFixture.h"

using namespace engine;

namespace {

// Two tubes whose hit areas overlap around the origin, made first and second, under one parent.
struct Board {
  // Plain pointers for the tests to use. Destroy and Frame can end the objects behind them.
  GameObject* parent;
  GameObject* first;
  GameObject* second;
  BoxCollider2D* a;
  BoxCollider2D* b;
};

// The first area spans x from -1 to 1 and the second from -0.5 to 1.5, both with y from -1 to 1.
// So (0.2, 0.2) lies in both, and (1.3, 0) in the second alone.
Board MakeBoard() {
  Board bd;
  bd.parent = GameObject::Create("board");
  bd.first = GameObject::Create("first", bd.parent->transform());
  bd.first->tag = "Stack";
  bd.a = bd.first->AddComponent<BoxCollider2D>();
  bd.a->set_size({2, 2});
  // Made without a parent, so scaling or deactivating bd.parent affects the first tube and leaves
  // this one as it is.
  bd.second = GameObject::Create("second");
  bd.second->tag = "Stack";
  bd.second->transform()->set_position({0.5f, 0, 0});
  bd.b = bd.second->AddComponent<BoxCollider2D>();
  bd.b->set_size({2, 2});
  return bd;
}

// The change runs on a fresh board before the query. A null change leaves the board as built.
struct QueryCase {
  const char* name;
  std::function<void(Board&)> change;
  Vector2 point;
  const char* expected;  // "" for no hit
};

class PointQuery : public SceneFixture, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(PointQuery, FindsTheFirstLiveHitArea) {
  Board bd = MakeBoard();
  // A std::function made from nullptr tests as false, and calling it would throw.
  if (GetParam().change) GetParam().change(bd);
  BoxCollider2D* hit = Physics2D::OverlapPoint(GetParam().point);
  EXPECT_EQ(hit ? hit->gameObject()->name : std::string(), GetParam().expected);
}

// Areas include their left and bottom edges but not the right and top ones: (-1, -1) hits, (1, 0)
// does not. In FirstBeingDestroyed no frame runs after Destroy, so the query has to skip an object
// that is merely marked.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointQuery,
    ::testing::Values(
        QueryCase{"BothLiveTheFirstMadeWins", nullptr, {0.2f, 0.2f}, "first"},
        QueryCase{"OnlyTheSecondCovers", nullptr, {1.3f, 0}, "second"},
        QueryCase{"OutsideBoth", nullptr, {3, 3}, ""},
        QueryCase{"FirstDisabled", [](Board& b) { b.a->set_enabled(false); }, {0.2f, 0.2f}, "second"},
        QueryCase{"FirstObjectInactive", [](Board& b) { b.first->SetActive(false); }, {0.2f, 0.2f}, "second"},
        QueryCase{
            "FirstParentInactive", [](Board& b) { b.parent->SetActive(false); }, {0.2f, 0.2f}, "second"},
        QueryCase{"FirstBeingDestroyed", [](Board& b) { Destroy(b.first); }, {0.2f, 0.2f}, "second"},
        QueryCase{"BothDisabled",
                  [](Board& b) {
                    b.a->set_enabled(false);
                    b.b->set_enabled(false);
                  },
                  {0.2f, 0.2f},
                  ""},
        QueryCase{"FirstReenabledWinsAgain",
                  [](Board& b) {
                    // Enabling the collider again must not move it behind the second one. The
                    // order comes from creation, not from when a collider was last enabled.
                    b.a->set_enabled(false);
                    b.a->set_enabled(true);
                  },
                  {0.2f, 0.2f},
                  "first"},
        QueryCase{"FirstReactivatedWinsAgain",
                  [](Board& b) {
                    b.parent->SetActive(false);
                    b.parent->SetActive(true);
                  },
                  {0.2f, 0.2f},
                  "first"},
        QueryCase{"LeftAndBottomEdgesCount", nullptr, {-1, -1}, "first"},
        QueryCase{"RightAndTopEdgesDoNot", [](Board& b) { b.b->set_enabled(false); }, {1, 0}, ""},
        QueryCase{"ScaledByTheParent",
                  [](Board& b) {
                    // The size of 2 becomes 6 wide under the parent's scale, so the area reaches x
                    // = 3 and takes in 2.9.
                    b.parent->transform()->set_localScale({3, 1, 1});
                    b.b->set_enabled(false);
                  },
                  {2.9f, 0},
                  "first"},
        QueryCase{"OffsetInLocalUnits",
                  [](Board& b) {
                    // The scale applies to offset and size alike: the centre moves to y = 2 and
                    // the height becomes 4, so the area spans 0 to 4. With an unscaled offset it
                    // would end at 3 and miss 3.9.
                    b.parent->transform()->set_localScale({2, 2, 1});
                    b.a->set_offset({0, 1});
                    b.b->set_enabled(false);
                  },
                  {0, 3.9f},
                  "first"},
        QueryCase{"ResizedByTheLayout",
                  [](Board& b) {
                    // The new size reaches 0.25 sideways and 3 upwards, so (0.2, 2.9) is inside,
                    // although the old height stopped at 1.
                    b.a->set_size({0.5f, 6});
                    b.b->set_enabled(false);
                  },
                  {0.2f, 2.9f},
                  "first"},
        QueryCase{"ACloneComesAfterItsOriginal",
                  [](Board& b) {
                    // The original is disabled while it is cloned and enabled after the clone
                    // exists, yet it must still be found first.
                    b.a->set_enabled(false);
                    GameObject* copy = Instantiate(b.first);
                    copy->name = "copy";
                    b.a->set_enabled(true);
                  },
                  {0.2f, 0.2f},
                  "first"}),
    [](const auto& info) { return std::string(info.param.name); });

using Physics2DTest = SceneFixture;

TEST_F(Physics2DTest, AllHitsComeInCreationOrderAndLayersFilter) {
  Board bd = MakeBoard();
  GameObject* third = GameObject::Create("third");
  third->layer = 5;
  // The collider keeps its default size, which already covers (0.2, 0.2) around the origin.
  third->AddComponent<BoxCollider2D>();
  auto all = Physics2D::OverlapPointAll({0.2f, 0.2f});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], bd.a);
  EXPECT_EQ(all[1], bd.b);
  EXPECT_EQ(all[2]->gameObject(), third);
  // The last argument is a bit mask of layers. Bit 5 leaves out the two tubes that come earlier in
  // creation order, and bit 3 below matches none of the three objects.
  BoxCollider2D* onLayer5 = Physics2D::OverlapPoint({0.2f, 0.2f}, 1 << 5);
  ASSERT_NE(onLayer5, nullptr);
  EXPECT_EQ(onLayer5->gameObject(), third);
  EXPECT_EQ(Physics2D::OverlapPoint({0.2f, 0.2f}, 1 << 3), nullptr);

  // A hit area removed at the end of the frame is never met again.
  Destroy(bd.second);
  Frame();
  EXPECT_EQ(Physics2D::OverlapPointAll({0.2f, 0.2f}).size(), 2u);
  // This destroys the collider component and not its object. With the second tube already gone,
  // the third object is what remains to be hit.
  Destroy(bd.a);
  Frame();
  EXPECT_EQ(Physics2D::OverlapPoint({0.2f, 0.2f})->gameObject(), third);
}

TEST_F(Physics2DTest, NegativeScaleAndSizeStillMakeAPositiveArea) {
  GameObject* go = GameObject::Create("mirrored");
  go->transform()->set_localScale({-2, 1, 1});
  auto* c = go->AddComponent<BoxCollider2D>();
  c->set_size({-1, 1});
  // A negative size is stored as its absolute value. The mirrored scale is handled the same way in
  // the bounds: 1 times 2 gives a width of 2, from x = -1 to 1.
  EXPECT_EQ(c->size(), Vector2(1, 1));
  Rect r = c->bounds();
  EXPECT_FLOAT_EQ(r.width, 2);
  EXPECT_FLOAT_EQ(r.x, -1);
  EXPECT_TRUE(c->OverlapPoint({0.9f, 0}));
}

}  // namespace
