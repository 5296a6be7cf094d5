// The gem flight on its own canvas: gems scatter around where they are sent from, close in on the
// counter and go back to the pool; a gem already within 5 units of the counter's x is back at once;
// the pool of 15 is reused and grows only when it is empty.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "services/ServicesUi.h"
#include "tests/engine/UiFixture.h"
#include "ui/GemsAnimation.h"

using engine::Vector3;

namespace {

class GemsAnimationTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    engine::Random::InitState(7);
    engine::Screen::SetResolution(540, 960);
    engine::Canvas* hud = MakeCanvas("Hud", 10);
    counter = services_ui::Rect("GemCounter", hud->transform(), {300, -100}, {100, 100}, {0, 1});
    gems = GemsAnimation::Build();
    gems->targetPosInGame = counter;
    Frame();
  }
  // The counter's place in the gem layer's units.
  Vector3 Target() const { return gems->transform()->InverseTransformPoint(counter->position()); }
  int Pooled() const { return int(gems->gemsPool.size()); }

  engine::RectTransform* counter = nullptr;
  GemsAnimation* gems = nullptr;
};

TEST_F(GemsAnimationTest, AGemWithinFiveUnitsOfTheTargetsXGoesBackAtOnceWithoutMoving) {
  struct Case {
    const char* name;
    float dx;
    bool atOnce;
  };
  const Case cases[] = {{"FourToTheRight", 4, true},
                        {"FiveToTheLeft", -5, true},
                        {"OnTheLine", 0, true},
                        {"JustOverFive", 5.5f, false},
                        {"FarAway", -400, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* gem = gems->TakeGem();
    ASSERT_NE(gem, nullptr);
    const Vector3 start = Target() + Vector3{c.dx, -600, 0};
    gem->transform()->set_localPosition(start);
    gem->SetActive(true);
    gems->Fly(gem, Target());
    if (c.atOnce) {
      EXPECT_EQ(gems->gemsFlying(), 0);
      EXPECT_FALSE(gem->activeSelf());
      EXPECT_EQ(Pooled(), GemsAnimation::kPoolSize);
      EXPECT_EQ(gem->transform()->localPosition(), start);
    } else {
      EXPECT_EQ(gems->gemsFlying(), 1);
      Frame();
      EXPECT_NE(gem->transform()->localPosition(), start);
      Frames(120);
      EXPECT_EQ(gems->gemsFlying(), 0);
      EXPECT_LE(std::fabs(gem->transform()->localPosition().x - Target().x), GemsAnimation::kArrivalDistance);
      EXPECT_EQ(Pooled(), GemsAnimation::kPoolSize);
    }
  }
}

TEST_F(GemsAnimationTest, GemsScatterAroundTheStartAndThePoolIsReused) {
  EXPECT_EQ(gems->gemsMade(), GemsAnimation::kPoolSize);
  EXPECT_EQ(Pooled(), GemsAnimation::kPoolSize);
  const Vector3 from = gems->transform()->TransformPoint({300, -300, 0});  // a star at the lower right

  gems->SpawnGemsAnimation(from, true, 0.5f, 15);
  Frames(29);
  EXPECT_EQ(gems->gemsFlying(), 0);  // still waiting the half second
  Frames(2);
  ASSERT_EQ(gems->gemsFlying(), 1);
  // Scattered by up to 30 units, then one step of its flight (a few units) toward the counter.
  for (const auto& child : gems->transform()->children()) {
    engine::GameObject* gem = child->gameObject();
    if (!gem->activeSelf()) continue;
    const Vector3 p = gem->transform()->localPosition();
    EXPECT_LE(std::fabs(p.x - 300), 40);
    EXPECT_LE(std::fabs(p.y + 300), 40);
  }
  engine.RunSeconds(4);
  EXPECT_EQ(gems->gemsLaunched(), 15);
  EXPECT_EQ(gems->gemsFlying(), 0);
  EXPECT_EQ(gems->gemsMade(), 15);  // no new gem: the pool had enough
  EXPECT_EQ(Pooled(), 15);

  // Twenty at once: five more are made, and they stay in the pool for next time.
  gems->waittime = 0;
  gems->SpawnGemsAnimation(from, true, 0, 20);
  Frames(25);  // a gem a frame, all twenty off before the first lands
  EXPECT_EQ(gems->gemsMade(), 20);
  engine.RunSeconds(4);
  EXPECT_EQ(Pooled(), 20);
  gems->SpawnGemsAnimation(from, true, 0, 15);
  engine.RunSeconds(4);
  EXPECT_EQ(gems->gemsMade(), 20);
  EXPECT_EQ(gems->gemsLaunched(), 50);
}

TEST_F(GemsAnimationTest, WithoutACounterNothingFliesAndTheLogSaysSo) {
  const Vector3 from = gems->transform()->TransformPoint({300, -300, 0});
  gems->SpawnGemsAnimation(from, false, 0, 5);  // the menu's counter was never set
  Frames(10);
  EXPECT_EQ(gems->gemsLaunched(), 0);
  EXPECT_TRUE(engine::Debug::Contains("targetPosMenu is not set"));
}

TEST_F(GemsAnimationTest, HidingTheLayerPutsTheGemsInFlightBackInThePool) {
  const Vector3 from = gems->transform()->TransformPoint({300, -300, 0});
  gems->waittime = 0;
  gems->SpawnGemsAnimation(from, true, 0, 5);
  Frames(3);
  ASSERT_GT(gems->gemsFlying(), 0);
  gems->gameObject()->SetActive(false);
  EXPECT_EQ(gems->gemsFlying(), 0);
  EXPECT_EQ(Pooled(), GemsAnimation::kPoolSize);
  gems->gameObject()->SetActive(true);
  gems->SpawnGemsAnimation(from, true, 0, 5);
  Frames(200);
  EXPECT_EQ(gems->gemsMade(), GemsAnimation::kPoolSize);
  EXPECT_EQ(Pooled(), GemsAnimation::kPoolSize);
}

}  // namespace
