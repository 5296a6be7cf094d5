// One tube: what it accepts, lifting its top run, putting balls on at once, the pour that sends one
// ball per fixed step, the full-tube check, and uncovering hidden balls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/board/TubesFixture.h"

using BC = BallColor;
using engine::Vector3;

namespace {

struct CanAddCase {
  std::string name;
  int limit;
  std::vector<BallColor> balls;
  BallColor color;
  bool expected;
};

class CanAddTable : public TubesFixture, public ::testing::WithParamInterface<CanAddCase> {};

TEST_P(CanAddTable, Answers) {
  const CanAddCase& c = GetParam();
  SetLevel("[[1,2,2,2]]");
  StackObject* tube = AddTube({0, 0, 0}, c.limit, c.balls);
  EXPECT_EQ(tube->CanAdd(c.color), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tubes, CanAddTable,
    ::testing::Values(CanAddCase{"EmptyTakesAnyColour", 4, {}, BC::Magenta, true},
                      CanAddCase{"EmptyOfCapacityZeroTakesAnyColour", 0, {}, BC::Green, true},
                      CanAddCase{
                          "FullOfTheColour", 4, {BC::Green, BC::Blue, BC::Blue, BC::Blue}, BC::Blue, false},
                      CanAddCase{"RoomOnTheColour", 4, {BC::Green, BC::Blue}, BC::Blue, true},
                      CanAddCase{"RoomButAnotherTopColour", 4, {BC::Green, BC::Blue}, BC::Green, false},
                      CanAddCase{"LastFreeSlot", 3, {BC::Yellow, BC::Yellow}, BC::Yellow, true}),
    [](const ::testing::TestParamInfo<CanAddCase>& info) { return info.param.name; });

using StackObjectTest = TubesFixture;

TEST_F(StackObjectTest, PopTakesTheTopRunOrAsManyAsAsked) {
  SetLevel("[[1,2,2,0]]");
  StackObject* tube = AddTube({0, 0, 0}, 4, {BC::Green, BC::Blue, BC::Blue});
  BallBehaviour* top = tube->balls[2].get();

  auto& run = tube->Pop(0);
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0].get(), top);  // top ball first
  EXPECT_EQ(Colors(tube), (std::vector<BallColor>{BC::Green}));

  StackObject* other = AddTube({3, 0, 0}, 4, {BC::Green, BC::Blue, BC::Blue});
  BallBehaviour* otherTop = other->balls[2].get();
  auto& one = other->Pop(1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].get(), otherTop);
  EXPECT_EQ(Colors(other), (std::vector<BallColor>{BC::Green, BC::Blue}));
}

TEST_F(StackObjectTest, PopLiftsNothingWhileBallsAreLanding) {
  SetLevel("[[1,2,2,0]]");
  StackObject* tube = AddTube({0, 0, 0}, 4, {BC::Green, BC::Blue, BC::Blue});
  tube->lockers = 1;
  EXPECT_TRUE(tube->Pop(0).empty());
  EXPECT_FALSE(tube->Select());
  EXPECT_EQ(tube->balls.size(), 3u);
  // Nothing was stopped either: the balls still bob.
  for (const auto& ball : tube->balls) EXPECT_EQ(ball->BallState, BallState::Hover);
  StackObject* empty = AddTube({3, 0, 0}, 4, {});
  EXPECT_TRUE(empty->Pop(0).empty());
  EXPECT_FALSE(empty->Select());
}

TEST_F(StackObjectTest, PushOntoAFullTubeIsRefusedWithTheLogLine) {
  SetLevel("[[1,1,1,1]]");
  StackObject* tube = AddTube({0, 0, 0}, 4, {BC::Green, BC::Green, BC::Green, BC::Green});
  BallBehaviour* fifth = MakeBall();
  engine::Debug::ClearCaptured();
  tube->Push(fifth, BC::Green);
  EXPECT_TRUE(engine::Debug::Contains("Cant Exceed the balls limit=4"));
  EXPECT_EQ(tube->balls.size(), 4u);
  EXPECT_EQ(fifth->Stack.get(), nullptr);
  EXPECT_NE(fifth->transform()->parent(), tube->transform());
}

TEST_F(StackObjectTest, PushPutsBallsInTheirSlotsOneUnitApart) {
  SetLevel("[[1,2,3,0]]");
  StackObject* tube = AddTube({2, 1, 0}, 4, {BC::Green, BC::Blue, BC::Yellow});
  const float H = tube->MainPictureHeight();
  EXPECT_NEAR(H, 4.6f, 1e-5f);
  for (int k = 0; k < 3; ++k) {
    const Vector3 local = tube->balls[k]->transform()->localPosition();
    EXPECT_NEAR(local.y, 0.7f - H + float(k), 1e-5f) << "slot " << k;
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);
    EXPECT_EQ(tube->balls[k]->transform()->parent(), tube->transform());
  }
}

// Starts a pour of the lifted run of `from` into `to`, as a tap on the second tube does.
void Pour(GameplayManager* manager, StackObject* from, StackObject* to) {
  manager->SelectStack(from);
  manager->SelectStack(to);
}

TEST_F(StackObjectTest, APourSendsOneBallAtATimeAndStaysBusyUntilTheLastLands) {
  SetLevel("[[1,2,2,2],[0,0,0,0]]");
  StackObject* from = AddTube({-1.5f, 0, 0}, 4, {BC::Green, BC::Blue, BC::Blue, BC::Blue});
  StackObject* to = AddTube({1.5f, 0, 0}, 4, {});
  std::vector<BallBehaviour*> run = {from->balls[3].get(), from->balls[2].get(), from->balls[1].get()};
  Pour(manager, from, to);
  ASSERT_TRUE(to->CanMoveBalls);
  EXPECT_TRUE(from->isBusy);
  EXPECT_TRUE(to->isBusy);

  std::vector<int> started(3, -1), landed(3, -1);
  std::vector<bool> busyAfter;
  for (int step = 0; step < 200; ++step) {
    std::vector<BallState> before;
    for (BallBehaviour* b : run) before.push_back(b->BallState);
    Step();
    int startedNow = 0;
    for (int i = 0; i < 3; ++i) {
      if (started[i] < 0 && run[i]->BallState == BallState::Moving) {
        started[i] = step;
        ++startedNow;
        if (i > 0) {
          // The ball before it has flown at least 0.1 s (at speed 1) when this one leaves.
          const BallBehaviour* previous = run[i - 1];
          const bool previousLanded = previous->BallState != BallState::Moving;
          if (!previousLanded) {
            EXPECT_GE(previous->DeltaTimeToReachTarget * previous->timeToReachTarget * previous->speed,
                      0.1f - 1e-4f);
          }
        }
      }
      if (started[i] >= 0 && landed[i] < 0 && before[i] == BallState::Moving &&
          run[i]->BallState != BallState::Moving)
        landed[i] = step;
    }
    EXPECT_LE(startedNow, 1) << "step " << step;
    busyAfter.push_back(to->isBusy && from->isBusy);
    if (!to->isBusy && !to->CanMoveBalls) break;
  }
  // Three different steps, in order, each after the previous had flown far enough.
  EXPECT_LT(started[0], started[1]);
  EXPECT_LT(started[1], started[2]);
  EXPECT_GE(started[1] - started[0], 5);  // 0.1 s of flight is five fixed steps
  // Both tubes busy at every step until the third has landed; free at most one step after.
  ASSERT_GE(landed[2], 0);
  for (int step = 0; step < landed[2]; ++step) EXPECT_TRUE(busyAfter[size_t(step)]) << "step " << step;
  EXPECT_LE(int(busyAfter.size()), landed[2] + 2);
  EXPECT_FALSE(from->isBusy);
  EXPECT_EQ(to->lockers, 0);
  EXPECT_EQ(Colors(to), (std::vector<BallColor>{BC::Blue, BC::Blue, BC::Blue}));
  EXPECT_EQ(Colors(from), (std::vector<BallColor>{BC::Green}));
  // Each landed in its own slot, bottom first in the order they were sent.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(to->balls[k].get(), run[k]);
    EXPECT_NEAR(run[k]->StartPos.y, 0.7f - to->MainPictureHeight() + float(k), 1e-4f);
    EXPECT_EQ(run[k]->BallState, BallState::Hover);
  }
}

TEST_F(StackObjectTest, AFilledTubePlaysCompleteOnceAndAsksForTheWinOnce) {
  AddSound();
  SetLevel("[[2,0,0,0],[2,2,2,0],[1,1,1,1]]");
  StackObject* a = AddTube({-2, 0, 0}, 4, {BC::Blue});
  StackObject* b = AddTube({0, 0, 0}, 4, {BC::Blue, BC::Blue, BC::Blue});
  StackObject* c = AddTube({2, 0, 0}, 4, {BC::Green, BC::Green, BC::Green, BC::Green});
  const int levelBefore = GameSettings::CurrentLevel();
  Pour(manager, a, b);
  ASSERT_TRUE(SettlePours());
  EXPECT_EQ(Plays("complete"), 1);
  EXPECT_EQ(Plays("move"), 1);
  // The win was found once: the level number moved on by one.
  EXPECT_TRUE(manager->levelCompleted);
  EXPECT_EQ(GameSettings::CurrentLevel(), levelBefore + 1);
  EXPECT_GT(b->animationTimer, 0);  // the filled tube celebrates
  EXPECT_GT(c->animationTimer, 0);  // and so does every tube with balls at the level end
  for (const auto& ball : b->balls) EXPECT_EQ(ball->BallState, BallState::None);
}

TEST_F(StackObjectTest, ATubeShorterThanTheLevelCapacityIsNeverFull) {
  AddSound();
  SetLevel("[[1,0,0,0],[1,1,0]]");
  StackObject* a = AddTube({-2, 0, 0}, 4, {BC::Green});
  StackObject* shortTube = AddTube({2, 0, 0}, 3, {BC::Green, BC::Green});
  Pour(manager, a, shortTube);
  ASSERT_TRUE(SettlePours());
  EXPECT_EQ(Colors(shortTube), (std::vector<BallColor>{BC::Green, BC::Green, BC::Green}));
  EXPECT_EQ(Plays("complete"), 0);
  EXPECT_FALSE(manager->levelCompleted);
  EXPECT_LE(shortTube->animationTimer, 0);
}

TEST_F(StackObjectTest, LiftingTakesCoveredBallsAndThoseLeftBehindAreUncoveredAtOnce) {
  SetLevel("[[1,2,2,2],[3,3,2,0]]");
  StackObject* a = AddTube({-2, 0, 0}, 4, {BC::Green, BC::Blue, BC::Blue, BC::Blue}, /*hidden=*/true);
  StackObject* b = AddTube({2, 0, 0}, 4, {BC::Yellow, BC::Yellow, BC::Blue});
  EXPECT_EQ(Covered(a), (std::vector<bool>{true, true, true, false}));
  manager->SelectStack(a);
  ASSERT_EQ(a->SelectedBalls.size(), 3u);  // the two covered Blue balls come with the top one
  manager->SelectStack(b);                 // room for one
  // The two Blue balls left behind went back into the tube and show their colour at once.
  EXPECT_EQ(Colors(a), (std::vector<BallColor>{BC::Green, BC::Blue, BC::Blue}));
  EXPECT_EQ(Covered(a), (std::vector<bool>{true, false, false}));
  ASSERT_TRUE(SettlePours());
  EXPECT_EQ(Covered(b), (std::vector<bool>{false, false, false, false}));
}

TEST_F(StackObjectTest, PouringAwayTheTopRunFadesInTheRunBeneath) {
  SetLevel("[[1,1,2,0],[0,0,0,0]]");
  StackObject* a = AddTube({-2, 0, 0}, 4, {BC::Yellow, BC::Green, BC::Green, BC::Blue}, /*hidden=*/true);
  StackObject* b = AddTube({2, 0, 0}, 4, {});
  Frame();
  Pour(manager, a, b);
  // The Green run now on top fades, every ball of it; the Yellow ball below stays covered.
  std::vector<float> alpha;
  for (int k = 1; k <= 2; ++k) alpha.push_back(a->balls[k]->hideSprite->color().a);
  EXPECT_LT(alpha[0], 1.0f);
  EXPECT_EQ(alpha[0], alpha[1]);
  Frames(15);  // a quarter second: half-way at 2 per second
  for (int k = 1; k <= 2; ++k) {
    EXPECT_TRUE(a->balls[k]->IsCovered());
    EXPECT_NEAR(a->balls[k]->hideSprite->color().a, 0.5f, 0.05f);
  }
  Frames(18);
  EXPECT_EQ(Covered(a), (std::vector<bool>{true, false, false}));
}

TEST_F(StackObjectTest, UncoverFadesOnlyOnceAndTakesHalfASecondAtSpeedTwo) {
  SetLevel("[[1,1,0,0]]");
  StackObject* a = AddTube({0, 0, 0}, 4, {BC::Green, BC::Green}, /*hidden=*/true);
  BallBehaviour* ball = a->balls[0].get();
  ASSERT_TRUE(ball->IsCovered());
  ball->unHideSpeed = 2;
  Frame();
  ball->UnHideBall();
  ball->UnHideBall();  // a second request does not speed the fade up
  Frames(27);          // 0.45 s
  EXPECT_TRUE(ball->IsCovered());
  Frames(6);  // 0.55 s
  EXPECT_FALSE(ball->IsCovered());
}

TEST_F(StackObjectTest, ClearDropsAnUnfinishedPourAndEveryBallOfTheOldBoard) {
  SetLevel("[[1,2,2,2],[0,0,0,0]]");
  StackObject* from = AddTube({-1.5f, 0, 0}, 4, {BC::Green, BC::Blue, BC::Blue, BC::Blue});
  StackObject* to = AddTube({1.5f, 0, 0}, 4, {});
  Pour(manager, from, to);
  Step();  // the first ball is on its way, two wait
  ASSERT_EQ(to->balls.size(), 1u);
  ASSERT_EQ(to->BallsToMove.size(), 3u);
  const auto unsent = to->CancelPour();
  EXPECT_EQ(unsent.size(), 2u);
  EXPECT_FALSE(to->CanMoveBalls);
  EXPECT_FALSE(to->isBusy);
  EXPECT_FALSE(from->isBusy);
  EXPECT_EQ(to->lockers, 0);
  // The balls never sent are still parented to the source; clearing it leaves no ball behind.
  from->Clear();
  to->Clear();
  Frame();
  int ballsLeft = 0;
  for (auto* t : {from, to})
    for (engine::Transform* child : t->transform()->children())
      if (child->gameObject()->GetComponent<BallBehaviour>()) ++ballsLeft;
  EXPECT_EQ(ballsLeft, 0);
  EXPECT_TRUE(from->balls.empty());
  // Steps after the clear send nothing.
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_TRUE(to->balls.empty());
}

TEST_F(StackObjectTest, ASecondPourIntoARunningOneIsSaidAndStillLandsEveryBall) {
  SetLevel("[[1,2,2,0],[3,2,0,0],[0,0,0,0,0]]");
  StackObject* a = AddTube({-2, 0, 0}, 4, {BC::Green, BC::Blue, BC::Blue});
  StackObject* b = AddTube({0, 0, 0}, 4, {BC::Yellow, BC::Blue});
  StackObject* c = AddTube({2, 0, 0}, 5, {});
  Pour(manager, a, c);
  ASSERT_TRUE(c->CanMoveBalls);
  engine::Debug::ClearCaptured();
  auto& lifted = b->Pop(0);
  const std::vector<engine::Ref<BallBehaviour>> run(lifted.begin(), lifted.end());
  c->PushBallsInStack(run, [](bool) {});
  EXPECT_TRUE(engine::Debug::Contains("started while another was running"));
  EXPECT_TRUE(b->isBusy);
  ASSERT_TRUE(SettlePours());
  EXPECT_EQ(Colors(c), (std::vector<BallColor>{BC::Blue, BC::Blue, BC::Blue}));
  EXPECT_FALSE(a->isBusy);
  EXPECT_FALSE(b->isBusy);
  EXPECT_FALSE(c->isBusy);
}

TEST_F(StackObjectTest, TheHeightFollowsTheCapacityAndRecordsTheRestPose) {
  SetLevel("[[1,1,1,1,1]]");
  StackObject* tube = AddTube({1, 2, 0}, 5, {});
  EXPECT_NEAR(tube->MainPictureHeight(), 5.6f, 1e-5f);
  tube->transform()->set_position({3, -1, 0});
  tube->transform()->set_localScale({0.5f, 0.5f, 0.5f});
  tube->UpdateTubeHeight(3);
  EXPECT_NEAR(tube->MainPictureHeight(), 3.6f, 1e-5f);
  EXPECT_EQ(tube->basePosition, Vector3(3, -1, 0));
  EXPECT_EQ(tube->baseScale, Vector3(0.5f, 0.5f, 0.5f));
  // A capacity the template has no row for keeps the height and says which capacity is missing.
  engine::Debug::ClearCaptured();
  tube->UpdateTubeHeight(7);
  EXPECT_NEAR(tube->MainPictureHeight(), 3.6f, 1e-5f);
  EXPECT_TRUE(engine::Debug::Contains("capacity of 7"));
}

}  // namespace
