// Ball motion: how long a flight takes, the path it plans (the arch, the detour round a tube in the
// same column), landing in the slot, the idle bob and its stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/board/TubesFixture.h"

using BC = BallColor;
using engine::Vector2;
using engine::Vector3;

namespace {

struct DurationCase {
  std::string name;
  Vector3 sourceTube;  // the tube the ball leaves (the release point is its origin)
  Vector3 ballStart;   // where the ball stands when the flight starts
  Vector3 targetTube;  // the tube it flies into (the target is its lift point)
  float speed;
  float length;    // the planned path
  float duration;  // seconds
};

class FlightDuration : public TubesFixture, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(FlightDuration, FollowsTheLengthWithinItsBounds) {
  const DurationCase& c = GetParam();
  SetLevel("[[1,0,0,0],[0,0,0,0]]");
  StackObject* source = AddTube(c.sourceTube, 4, {BC::Green});
  StackObject* target = AddTube(c.targetTube, 4, {});
  BallBehaviour* ball = source->balls[0].get();
  ball->StopHovering();
  ball->transform()->set_position(c.ballStart);
  ball->speed = c.speed;
  source->balls.clear();
  target->SetBallInStack(ball, BC::Green);
  ball->OnPush();
  ASSERT_EQ(ball->BallState, BallState::Moving);
  Step();
  ASSERT_TRUE(ball->percentages.has_value());
  const float d1 = (ball->startPoint - ball->releasePoint).magnitude();
  EXPECT_NEAR(d1, (Vector2(c.ballStart) - Vector2(c.sourceTube)).magnitude(), 1e-4f);
  const float L = d1 + (ball->releasePoint - ball->midPoint).magnitude() +
                  (ball->midPoint - ball->MovingTargetPos).magnitude();
  EXPECT_NEAR(L, c.length, 1e-3f);
  EXPECT_NEAR(ball->timeToReachTarget, c.duration, 1e-3f);
  // The whole flight takes that long: it lands on the step that reaches it.
  int steps = 1;
  while (ball->BallState == BallState::Moving && steps < 1000) {
    Step();
    ++steps;
  }
  EXPECT_NEAR(float(steps) * engine::Time::fixedDeltaTime, c.duration, engine::Time::fixedDeltaTime + 1e-4f);
  // Landed: snapped from the lift point into the bottom slot.
  EXPECT_NEAR(ball->transform()->localPosition().y, 0.7f - target->MainPictureHeight(), 1e-4f);
  EXPECT_EQ(target->lockers, 0);
}

// A tube at (1.5, -1.2) has its lift point level with the mouth (-1.5, 0) of the source, so the
// middle corner stands a unit above, half-way across: 0 + 2 x |(1.5, 1)| = 3.6056 long.
constexpr float kLevelPath = 3.605551f;
constexpr Vector3 kLevelTarget{1.5f, -1.2f, 0};
INSTANTIATE_TEST_SUITE_P(
    Flights, FlightDuration,
    ::testing::Values(
        DurationCase{"LongIsCutTo0_7", {-1.5f, 0, 0}, {-1.5f, 0, 0}, kLevelTarget, 1, kLevelPath, 0.7f},
        DurationCase{"InBetweenTakesItsLength",
                     {-1.5f, 0, 0},
                     {-1.5f, 0, 0},
                     kLevelTarget,
                     8,
                     kLevelPath,
                     kLevelPath / 8},
        DurationCase{
            "ShortIsStretchedTo0_25", {-1.5f, 0, 0}, {-1.5f, 0, 0}, kLevelTarget, 40, kLevelPath, 0.25f},
        // Tubes at one place: the middle corner is the target and no bounds apply. From the bottom slot
        // through the mouth to the lift point is 3.8 + 1.2 = 5 long; from just under the lift point
        // down to the mouth and back up is 1.1 + 1.2.
        DurationCase{"SamePlaceLengthFive", {0, 0, 0}, {0, -3.8f, 0}, {0, 0, 0}, 1, 5.0f, 5.0f},
        DurationCase{"SamePlaceShortIsNotStretched", {0, 0, 0}, {0, 1.1f, 0}, {0, 0, 0}, 1, 2.3f, 2.3f},
        DurationCase{"SamePlaceFastIsNotCut", {0, 0, 0}, {0, -3.8f, 0}, {0, 0, 0}, 50, 5.0f, 0.1f}),
    [](const ::testing::TestParamInfo<DurationCase>& info) { return info.param.name; });

class BallBehaviourTest : public TubesFixture {
 protected:
  // One blue ball poured from a tube on the left into an empty one on the right, one fixed step in.
  std::pair<StackObject*, StackObject*> StartOnePour() {
    SetLevel("[[2,0,0,0],[0,0,0,0]]");
    StackObject* a = AddTube({-2, 0, 0}, 4, {BC::Blue});
    StackObject* b = AddTube({2, 0, 0}, 4, {});
    manager->SelectStack(a);
    manager->SelectStack(b);
    Step();
    return {a, b};
  }
};

// Steps until the first ball sent into `target` has planned its flight (the ball may run its fixed
// step before or after the tube that sends it).
BallBehaviour* FirstPlannedBall(TubesFixture& f, StackObject* target) {
  for (int i = 0; i < 5; ++i) {
    f.Step();
    if (!target->balls.empty() && target->balls[0]->percentages) return target->balls[0].get();
  }
  return nullptr;
}

// Flies `ball` (of `source`) into `target` and returns every world position it passes through.
std::vector<Vector3> Fly(TubesFixture& f, StackObject* source, StackObject* target) {
  std::vector<Vector3> path;
  f.manager->SelectStack(source);
  f.manager->SelectStack(target);
  for (int i = 0; i < 200 && (target->CanMoveBalls || target->lockers > 0); ++i) {
    f.Step();
    for (const auto& b : target->balls)
      if (b && b->BallState == BallState::Moving) path.push_back(b->transform()->position());
  }
  return path;
}

TEST_F(BallBehaviourTest, APourIntoTheTubeBelowGoesRoundTheSideTowardsTheMiddle) {
  SetLevel("[[1,0,0,0],[0,0,0,0]]");
  // Right half of the board: the detour goes left.
  StackObject* top = AddTube({1.5f, 3, 0}, 4, {BC::Green});
  StackObject* below = AddTube({1.5f, -3, 0}, 4, {});
  manager->SelectStack(top);
  manager->SelectStack(below);
  BallBehaviour* ball = FirstPlannedBall(*this, below);
  ASSERT_TRUE(ball);
  ASSERT_EQ(ball->BallState, BallState::Moving);
  // Going down: the middle corner lies at the source's height, half a unit to the side.
  EXPECT_NEAR(ball->midPoint.x, 1.0f, 1e-4f);
  EXPECT_NEAR(ball->midPoint.y, 3.0f, 1e-4f);
  EXPECT_NEAR(ball->sinMinX, 1.0f, 1e-4f);
  EXPECT_NEAR(ball->sinMaxX, 1.5f, 1e-4f);
  EXPECT_NEAR(ball->sinMinY, 3.0f, 1e-4f);
  // The second leg ends where 40 % of the last leg of the path before the detour is left.
  const Vector2 release{1.5f, 3}, target{1.5f, -3 + kLiftHeight};
  const Vector2 firstMiddle{1.5f, 4};
  const float d1 = (ball->startPoint - release).magnitude(), d2 = (release - firstMiddle).magnitude(),
              d3 = (firstMiddle - target).magnitude();
  const float L = d1 + d2 + d3;
  EXPECT_NEAR((*ball->percentages)[0], d1 / L, 1e-4f);
  EXPECT_NEAR((*ball->percentages)[1], 1 - 0.4f * d3 / L, 1e-4f);

  std::vector<Vector3> path;
  while (ball->BallState == BallState::Moving) {
    Step();
    path.push_back(ball->transform()->position());
  }
  float minX = 10, maxY = -10;
  for (const Vector3& p : path) {
    minX = std::min(minX, p.x);
    if (p.x > 1.0f && p.x < 1.5f) maxY = std::max(maxY, p.y);
  }
  EXPECT_NEAR(minX, 1.0f, 0.03f);
  // It rides a half sine one unit high over the half unit before it drops.
  EXPECT_GT(maxY, 3.8f);
  EXPECT_LE(maxY, 4.0f + 1e-4f);
  EXPECT_EQ(Colors(below), (std::vector<BallColor>{BC::Green}));
}

TEST_F(BallBehaviourTest, OnTheLeftHalfTheDetourGoesRight) {
  SetLevel("[[1,0,0,0],[0,0,0,0]]");
  StackObject* top = AddTube({-1.5f, 3, 0}, 4, {BC::Green});
  StackObject* below = AddTube({-1.5f, -3, 0}, 4, {});
  const std::vector<Vector3> path = Fly(*this, top, below);
  ASSERT_FALSE(path.empty());
  float maxX = -10;
  for (const Vector3& p : path) maxX = std::max(maxX, p.x);
  EXPECT_NEAR(maxX, -1.0f, 0.03f);
}

TEST_F(BallBehaviourTest, AFlightUpwardsArchesOverTheWholeSpan) {
  SetLevel("[[1,0,0,0],[0,0,0,0]]");
  StackObject* low = AddTube({-2, -3, 0}, 4, {BC::Green});
  StackObject* high = AddTube({2, 3, 0}, 4, {});
  manager->SelectStack(low);
  manager->SelectStack(high);
  BallBehaviour* ball = FirstPlannedBall(*this, high);
  ASSERT_TRUE(ball);
  // Going up: the middle corner moves to the target's height a fifth of the way across, and the arch
  // starts there.
  EXPECT_NEAR(ball->midPoint.x, -2 + 4 * 0.2f, 1e-4f);
  EXPECT_NEAR(ball->midPoint.y, 3 + kLiftHeight, 1e-4f);
  EXPECT_NEAR(ball->sinMinX, -2 + 4 * 0.2f, 1e-4f);
  EXPECT_NEAR(ball->sinMaxX, 2.0f, 1e-4f);
  EXPECT_NEAR(ball->sinMinY, 3 + kLiftHeight, 1e-4f);
  while (ball->BallState == BallState::Moving) Step();
  EXPECT_EQ(ball->Stack.get(), high);
  EXPECT_EQ(ball->oldStack.get(), high);
}

TEST_F(BallBehaviourTest, ALiftedBallPutBackIsInItsSlotAtOnce) {
  SetLevel("[[1,2,2,0]]");
  StackObject* tube = AddTube({0, 0, 0}, 4, {BC::Green, BC::Blue, BC::Blue});
  BallBehaviour* top = tube->balls[2].get();
  const Vector3 slot = top->transform()->localPosition();
  manager->SelectStack(tube);
  EXPECT_EQ(top->BallState, BallState::Pop);
  EXPECT_EQ(top->transform()->position(), tube->LiftPoint());
  manager->SelectStack(tube);
  EXPECT_NE(top->BallState, BallState::Moving);
  EXPECT_NEAR(top->transform()->localPosition().y, slot.y, 1e-5f);
  EXPECT_EQ(tube->balls.size(), 3u);
  // And it bobs again.
  Frames(10);
  EXPECT_EQ(top->BallState, BallState::Hover);
}

TEST_F(BallBehaviourTest, ABallLandsInTheSlotOfItsIndex) {
  SetLevel("[[1,2,0,0],[2,2,0,0]]");
  StackObject* a = AddTube({-2, 0, 0}, 4, {BC::Green, BC::Blue});
  StackObject* b = AddTube({2, 0, 0}, 4, {BC::Blue, BC::Blue});
  BallBehaviour* flying = a->balls[1].get();
  Fly(*this, a, b);
  ASSERT_EQ(b->balls.size(), 3u);
  EXPECT_EQ(b->balls[2].get(), flying);
  const float slot = 0.7f - b->MainPictureHeight() + 2;
  EXPECT_NEAR(flying->StartPos.y, slot, 1e-4f);
  EXPECT_NEAR(flying->transform()->localPosition().y, slot, flying->Amplt + 1e-4f);  // bobbing round it
  EXPECT_NEAR(flying->transform()->localPosition().x, 0, 1e-4f);
  EXPECT_EQ(flying->BallState, BallState::Hover);
  EXPECT_EQ(flying->myRenderer->sortingOrder(), BallBehaviour::kRestSortingOrder);
}

TEST_F(BallBehaviourTest, AFlyingBallIsDrawnInFront) {
  auto [a, b] = StartOnePour();
  EXPECT_EQ(b->balls[0]->myRenderer->sortingOrder(), BallBehaviour::kFlyingSortingOrder);
  EXPECT_EQ(b->lockers, 1);
}

TEST_F(BallBehaviourTest, TheIdleBobSwingsBetweenItsAnchorsAtItsSpeed) {
  SetLevel("[[1,0,0,0]]");
  StackObject* tube = AddTube({0, 0, 0}, 4, {BC::Green});
  BallBehaviour* ball = tube->balls[0].get();
  ball->HoverSpeed = 0.2f;
  ball->Amplt = 0.05f;
  ball->SetBallInIndexPosition();
  ball->PlayHoverAction();
  const float rest = ball->StartPos.y;
  EXPECT_NEAR(ball->HoverStartPos.y, rest + 0.05f, 1e-6f);
  EXPECT_NEAR(ball->HoverEndPos.y, rest - 0.05f, 1e-6f);
  // Up to the upper anchor in a quarter second (0.05 at 0.2 per second), then down.
  float minY = rest, maxY = rest;
  for (int i = 0; i < 13; ++i) {
    Step();
    maxY = std::max(maxY, ball->transform()->localPosition().y);
  }
  EXPECT_NEAR(maxY, rest + 0.05f, 1e-5f);
  EXPECT_EQ(ball->TargetPos, ball->HoverEndPos);
  for (int i = 0; i < 60; ++i) {
    Step();
    const float y = ball->transform()->localPosition().y;
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  EXPECT_NEAR(minY, rest - 0.05f, 1e-5f);
  EXPECT_LE(maxY, rest + 0.05f + 1e-5f);
  // Stopped, it stays where it is.
  ball->StopHovering();
  const float stoppedAt = ball->transform()->localPosition().y;
  Frames(10);
  EXPECT_EQ(ball->BallState, BallState::None);
  EXPECT_EQ(ball->transform()->localPosition().y, stoppedAt);
}

TEST_F(BallBehaviourTest, AStopAskedForDuringAFlightAppliesWhenItLands) {
  auto [a, b] = StartOnePour();
  BallBehaviour* ball = b->balls[0].get();
  ball->StopHovering();
  EXPECT_EQ(ball->BallState, BallState::Moving);
  EXPECT_TRUE(ball->shouldStopHover);
  // A lift or another flight does not disturb it either.
  ball->OnPop();
  ball->OnPush();
  EXPECT_EQ(b->lockers, 1);
  while (ball->BallState == BallState::Moving) Step();
  EXPECT_EQ(ball->BallState, BallState::None);
  EXPECT_FALSE(ball->shouldStopHover);
  EXPECT_EQ(b->lockers, 0);
}

TEST_F(BallBehaviourTest, ResetDropsAFlightSoItNeverLandsOnTheNextBoard) {
  auto [a, b] = StartOnePour();
  Step();
  BallBehaviour* ball = b->balls[0].get();
  ASSERT_GT(ball->DeltaTimeToReachTarget, 0);
  ball->ResetProperties();
  EXPECT_EQ(ball->BallState, BallState::None);
  EXPECT_FALSE(ball->percentages.has_value());
  EXPECT_EQ(ball->DeltaTimeToReachTarget, 0);
  EXPECT_EQ(ball->Stack.get(), nullptr);
  EXPECT_EQ(ball->myRenderer->sortingOrder(), BallBehaviour::kRestSortingOrder);
  const Vector3 where = ball->transform()->position();
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(ball->transform()->position(), where);
}

}  // namespace
