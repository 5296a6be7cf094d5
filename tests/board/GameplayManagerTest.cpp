// The gameplay manager on the real scene: set-up and clearing through the pools, taps through the touch
// input, pours, the win, undo, the extra tube, hidden-ball levels and the due checks.
#include <algorithm>
#include <map>

#include "board/TubeObjDynamicHeight.h"
#include "engine/BoxCollider2D.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "tests/board/StackSceneFixture.h"
#include "ui/themes/Category.h"
#include "ui/themes/ThemesManager.h"

using engine::TouchPhase;

namespace {

// Capacity 4: 0 = Green, Blue, Blue, Blue; 1 = Yellow, Blue; 2 = empty; 3 = Yellow, Green; 4 = full Blue.
const std::string kPourBoard = "[[1,2,2,2],[3,2],[],[3,1],[2,2,2,2]]";

// Flattens a board to the number of balls of each colour, dropping tube and order, so boards
// before and after a pour can be compared. kPourBoard gives {1:2, 2:8, 3:2}.
std::map<int, int> ColorCounts(const std::vector<std::vector<int>>& board) {
  std::map<int, int> counts;
  for (const auto& tube : board)
    for (int c : tube) ++counts[c];
  return counts;
}

}  // namespace

class GameplayManagerTest : public StackSceneFixture {};

// ----------------------------------------------------------------------------------------------------
// Catalogue and set-up

TEST_F(GameplayManagerTest, CatalogueHoldsTheFivePathsInOrderAndPicksTheLineOfTheLevel) {
  UseLevels("classic", {"# not a level", "[[1,1,1,1],[]]", "", "[[2,2,2,2],[3,3,3,3],[]]"});
  Open(1, 2, 2);
  ASSERT_EQ(gm()->levelsMappingPaths.size(), 5u);
  EXPECT_EQ(gm()->levelsMappingPaths[1].size(), 2u);  // non-level lines dropped
  // Only "classic" was replaced above, so path 0 still has its own long list.
  EXPECT_GT(gm()->levelsMappingPaths[0].size(), 100u);
  for (const char* name : {"Levels", "classic", "casual", "epic", "basic"})
    EXPECT_TRUE(engine::Debug::Contains(name));
  // Level 2 is entry 1 counted after the dropped lines.
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{2, 2, 2, 2}, {3, 3, 3, 3}, {}}));
  for (int i = 0; i < TubeCount(); ++i) {
    EXPECT_EQ(Tube(i)->gameObject()->name, "stack" + std::to_string(i));
    EXPECT_EQ(Tube(i)->transform()->parent(), gm()->transform());
    // The empty third tube gets the capacity of 4 too, although it has no balls of its own to take
    // it from.
    EXPECT_EQ(Tube(i)->limit, 4);
  }
}

// Compares live counts before and after a second set-up. Equal counts together with empty pools
// show that each tube and ball was taken back out of the pools and none was made anew.
TEST_F(GameplayManagerTest, SettingUpTheSameLevelTwiceReusesEveryPooledObject) {
  Open(0, 5);
  const int tubes = CountLive<StackObject>();
  const int balls = CountLive<BallBehaviour>();
  const int objects = ObjectCount();
  ASSERT_GT(balls, 0);
  EXPECT_TRUE(gm()->StackObjectPool.empty());
  EXPECT_TRUE(gm()->BallBehaviourPool.empty());

  // The board is still up here, so set-up itself has to return the old tubes and balls before it
  // builds; otherwise the live counts would grow.
  gm()->LoadCurrentLevel(false);
  // The wait runs past the tenth of a second after which the placeholder appears, so the object
  // count is taken at the same stage as the first one.
  Seconds(0.2);
  EXPECT_EQ(CountLive<StackObject>(), tubes);
  EXPECT_EQ(CountLive<BallBehaviour>(), balls);
  EXPECT_EQ(ObjectCount(), objects);
  EXPECT_TRUE(gm()->StackObjectPool.empty());
  EXPECT_TRUE(gm()->BallBehaviourPool.empty());

  gm()->ClearCurrentLevel();
  Frames(1);
  EXPECT_EQ(int(gm()->StackObjectPool.size()), tubes);
  EXPECT_EQ(int(gm()->BallBehaviourPool.size()), balls);
  for (auto& tube : gm()->StackObjectPool) {
    EXPECT_EQ(tube->transform()->parent(), nullptr);
    // Pooled tubes stay active and are kept out of the way by position, not by being switched off.
    EXPECT_EQ(tube->transform()->position(), GameplayManager::kParkingPosition);
    EXPECT_TRUE(tube->gameObject()->activeSelf());
  }
  for (auto& ball : gm()->BallBehaviourPool) {
    EXPECT_EQ(ball->transform()->parent(), nullptr);
    // A pooled ball must carry no state or hover motion over into the next level that uses it.
    EXPECT_EQ(ball->BallState, BallState::None);
    EXPECT_EQ(ball->CurrentHoverSpeed, 0);
  }
}

TEST_F(GameplayManagerTest, ALiftedBallIsDestroyedWhenTheBoardIsClearedAndMadeAgainNextTime) {
  UseLevels("Levels", {kPourBoard});
  Open();
  const int balls = CountLive<BallBehaviour>();
  Tap(0);
  ASSERT_EQ(LiftedColors(0), (std::vector<int>{2, 2, 2}));
  // The board has 12 balls and three are lifted, so clearing pools nine and destroys three. The
  // next set-up then has to make three new ones to get back to 12.
  gm()->ClearCurrentLevel();
  Frames(1);
  EXPECT_EQ(CountLive<BallBehaviour>(), balls - 3);
  EXPECT_EQ(int(gm()->BallBehaviourPool.size()), balls - 3);
  gm()->LoadCurrentLevel(false);
  Frames(1);
  EXPECT_EQ(CountLive<BallBehaviour>(), balls);
  EXPECT_EQ(Colors(0), (std::vector<int>{1, 2, 2, 2}));
}

TEST_F(GameplayManagerTest, AnOverfullTubeOfALevelLineIsCutToItsCapacityAndTheBoardStaysPlayable) {
  // Six balls in the first tube give capacity 5; the sixth is refused.
  UseLevels("Levels", {"[[1,1,1,1,2,2],[]]"});
  Open();
  EXPECT_TRUE(engine::Debug::Contains("Cant Exceed the balls limit=5"));
  EXPECT_EQ(Colors(0), (std::vector<int>{1, 1, 1, 1, 2}));
  EXPECT_EQ(CountLive<BallBehaviour>(), 6);  // the refused ball waits in the pool
  EXPECT_EQ(gm()->BallBehaviourPool.size(), 1u);
  // Only the single Blue on top is lifted and poured. That leaves five balls on the board, and the
  // refused sixth does not slip in when room appears.
  Tap(0);
  Tap(1);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 1, 1, 1}, {2}}));
}

TEST_F(GameplayManagerTest, ALevelLineWithThousandsOfBallsTooManyIsSaidOnce) {
  // Two overfull tubes, 20,000 balls too many: one line for the level line, not one a ball.
  std::string line = "[[1,1,1,1,2";
  // With the loops the first tube lists 10,005 balls and the second 10,004. At capacity 5 each
  // keeps its first five, which is why tube 0 ends with one Blue on top.
  for (int i = 0; i < 10000; ++i) line += ",2";
  line += "],[3,3,3,3";
  for (int i = 0; i < 10000; ++i) line += ",3";
  line += "],[]]";
  UseLevels("Levels", {line});
  Open();
  int said = 0;
  // The comparison yields a bool, which adds 1 for each captured line that starts with the
  // message.
  for (const auto& l : engine::Debug::Captured()) said += l.text.starts_with("Cant Exceed the balls limit=");
  EXPECT_EQ(said, 1);
  EXPECT_EQ(Colors(0), (std::vector<int>{1, 1, 1, 1, 2}));
  EXPECT_EQ(Colors(1), (std::vector<int>{3, 3, 3, 3, 3}));
  // Two tubes of five balls make ten, the most this board can hold. Balls beyond the capacity have
  // to be skipped before they are made, not made and then refused.
  EXPECT_LE(CountLive<BallBehaviour>(), 10) << "no ball is made for the balls left out";
}

TEST_F(GameplayManagerTest, APathWithoutTheLevelLeavesAnEmptyBoardAndSaysSo) {
  // The one entry is not a level and is dropped, so "basic" ends up with an empty list and level 1
  // has nothing to load.
  UseLevels("basic", {"not a level"});
  GameSettings::hidden_level_active_android = false;
  Open(4, 1, 1);
  EXPECT_EQ(TubeCount(), 0);
  EXPECT_TRUE(engine::Debug::Contains("has no level"));
  Tap(0);  // a tap on nothing changes nothing
  EXPECT_EQ(TubeCount(), 0);
}

// ----------------------------------------------------------------------------------------------------
// Placeholder and extra tube

struct PlaceholderCase {
  // One level to open, and whether the placeholder is expected to follow its set-up.
  int path;
  int level;
  bool shown;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter in failure
// messages instead of its raw bytes. It has to stay in the namespace of the struct.
void PrintTo(const PlaceholderCase& c, std::ostream* os) {
  *os << "path " << c.path << " level " << c.level;
}

class PlaceholderTest : public StackSceneFixture, public ::testing::WithParamInterface<PlaceholderCase> {};

TEST_P(PlaceholderTest, ShownALittleAfterSetUpExceptOnTheFirstTwoChallengeLevels) {
  const PlaceholderCase c = GetParam();
  // The order matters: 40 is stored while path 0 is selected, and the path under test is selected
  // before its own highest and current level are set. In the path 0 cases the later MaxLevel call
  // replaces the 40.
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(40);  // opens the other paths
  GameSettings::SelectedPathIndex(c.path);
  GameSettings::MaxLevel(c.level);
  GameSettings::CurrentLevel(c.level);
  // The scene is built by hand because Open runs on until the placeholder is there, and this test
  // needs the moment just after set-up, when it is only scheduled.
  BuildScene();
  Frames(1);  // set up
  ASSERT_GT(TubeCount(), 0);
  EXPECT_FALSE(gm()->maskedTube);
  EXPECT_EQ(gm()->IsInvoking("AddMaskedTubeToLevel"), c.shown);
  Seconds(0.15);
  EXPECT_EQ(bool(gm()->maskedTube), c.shown);
  // The layout counts the placeholder as a tube although TubeCount does not. A level of three
  // tubes with a placeholder is therefore laid out for four.
  EXPECT_EQ(gm()->LevelTubesPositions.tubesCount, TubeCount() + (c.shown ? 1 : 0));
  if (c.shown) {
    EXPECT_EQ(gm()->maskedTube->limit, gm()->LevelCapacity());
    EXPECT_EQ(gm()->maskedTube->transform()->parent(), gm()->transform());
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, PlaceholderTest,
                         ::testing::Values(PlaceholderCase{0, 1, false}, PlaceholderCase{0, 2, false},
                                           PlaceholderCase{0, 3, true}, PlaceholderCase{1, 1, true}),
                         [](const auto& info) {
                           // Every path but 0 is named "Classic" here. A new case such as path 2,
                           // level 1 would give "Classic1" a second time, and GoogleTest requires
                           // unique names within a suite.
                           return std::string(info.param.path == 0 ? "Challenge" : "Classic") +
                                  std::to_string(info.param.level);
                         });

TEST_F(GameplayManagerTest, TwoSetUpsWithinATenthOfASecondLeaveOnePlaceholder) {
  Open(0, 3);
  gm()->LoadCurrentLevel(false);
  Frames(2);
  // Two frames are less than the placeholder's delay, so the first set-up's request is still
  // waiting when the second makes its own. Only one of them may take effect.
  gm()->LoadCurrentLevel(false);
  Seconds(0.3);
  int placeholders = 0;
  // Counts in the scene instead of looking at maskedTube, which can point to only one object and
  // would hide a second. A StackObject is also a TubeObjDynamicHeight, so real tubes are ruled out
  // by the cast.
  for (const auto& go : engine_->objects())
    if (go && !go->destroyPending())
      if (auto* t = go->GetComponent<TubeObjDynamicHeight>(); t && !dynamic_cast<StackObject*>(t))
        ++placeholders;
  EXPECT_EQ(placeholders, 1);
  EXPECT_TRUE(gm()->maskedTube);
}

TEST_F(GameplayManagerTest, ClearingTheBoardBeforeThePlaceholderIsDueShowsNone) {
  Open(0, 3);
  gm()->LoadCurrentLevel(false);
  // Clearing has to cancel the pending placeholder as well, or it would appear on an empty board.
  gm()->ClearCurrentLevel();
  Seconds(0.3);
  EXPECT_FALSE(gm()->maskedTube);
}

TEST_F(GameplayManagerTest, RestartAfterAnExtraTubeBringsItBackAtOnceWithoutAPlaceholder) {
  UseLevels("casual", {"[[1,2,1,2],[2,1,2,1],[]]"});
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(70);
  Open(2, 1);
  ASSERT_TRUE(gm()->maskedTube);
  // What the extra-tube reward does.
  gm()->AddEmptyTubeToLevel();
  // Restart goes by this number: the extra tube comes back when the level restarted is the one it
  // was granted on.
  gm()->lastAddedTubeLevel = GameSettings::CurrentLevel();
  // The extra tube takes the placeholder's place, so the two are never up together here.
  EXPECT_FALSE(gm()->maskedTube);
  ASSERT_EQ(TubeCount(), 4);
  EXPECT_TRUE(Colors(3).empty());
  EXPECT_EQ(Tube(3)->limit, 4);
  // Taking an extra tube costs the first star of this attempt.
  EXPECT_FALSE(StarsManager::newStars[0]);

  gm()->Restart();
  // No frame has run since Restart, so the tube must come back within the call itself and not
  // through the delayed path the placeholder uses.
  EXPECT_EQ(TubeCount(), 4);
  EXPECT_FALSE(StarsManager::newStars[0]);  // lost again
  Seconds(0.3);
  EXPECT_FALSE(gm()->maskedTube);
  // Three tubes from the level line plus the extra one, with no slot kept for a placeholder.
  EXPECT_EQ(gm()->LevelTubesPositions.tubesCount, 4);
}

TEST_F(GameplayManagerTest, AnExtraTubeIsPartOfTheWinAndTheGrantIsForgottenAfterIt) {
  // Neither tube has room: the extra tube is needed, and ends holding a full run.
  UseLevels("classic", {"[[2,2,1,1],[1,1,2,2],[3,3,3,3]]", "[[3,3,3,3],[]]"});
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(40);
  Open(1, 1);
  gm()->AddEmptyTubeToLevel();
  gm()->lastAddedTubeLevel = 1;
  // Tube 1's two Blue go into the extra tube 3, then tube 0's two Green fill tube 1. Blue is still
  // split between tubes 0 and 3, so there is no win until the last pour brings it together in tube
  // 3.
  Tap(1);
  Tap(3);
  Tap(0);
  Tap(1);
  EXPECT_FALSE(gm()->levelCompleted);
  Tap(0);
  Tap(3);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{}, {1, 1, 1, 1}, {3, 3, 3, 3}, {2, 2, 2, 2}}));
  EXPECT_TRUE(gm()->levelCompleted);
  // The win resets the grant to -1. If it stayed, a later restart of level 1 would bring the extra
  // tube back.
  EXPECT_EQ(gm()->lastAddedTubeLevel, -1);
  EXPECT_EQ(GameSettings::CurrentLevel(), 2);
  EXPECT_EQ(GameSettings::MaxLevel(), 2);
  EXPECT_FALSE(GameSettings::GetLevelStars(1)[0]);
  EXPECT_FALSE(InputManager::instance->_isActive);
  // Starts at 1 because tube 0 was emptied, and only tubes holding balls celebrate.
  for (int i = 1; i <= 3; ++i) EXPECT_GT(Tube(i)->animationTimer, 0) << "tube " << i << " celebrates";

  // Two seconds later the board is cleared and, until the screens exist, the next level set up.
  Seconds(2.1);
  EXPECT_FALSE(gm()->levelCompleted);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{3, 3, 3, 3}, {}}));
  EXPECT_TRUE(InputManager::instance->_isActive);
}

// ----------------------------------------------------------------------------------------------------
// Taps and pours

struct PourCase {
  // Tube 0 is always lifted first, then target is tapped. The vectors source and tapped list what
  // rests in tube 0 and in the target afterwards, without lifted balls; each history entry is
  // {from, to, number of balls}.
  const char* name;
  int target;
  std::vector<int> source, tapped;
  std::vector<std::vector<int>> history;
};

void PrintTo(const PourCase& c, std::ostream* os) {
  *os << c.name;
}

class PourTest : public StackSceneFixture, public ::testing::WithParamInterface<PourCase> {};

// In RoomForTwo three Blue are lifted, but tube 1 holds two balls of four. Two go over and the
// third drops back, giving {1,2}, {3,2,2,2} and the history entry {0,1,2}.
TEST_P(PourTest, TapOnTheBlueRunThenOnAnotherTube) {
  const PourCase c = GetParam();
  UseLevels("Levels", {kPourBoard});
  Open();
  Tap(0);
  EXPECT_EQ(gm()->selectedStack.get(), Tube(0));
  EXPECT_EQ(LiftedColors(0), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(Colors(0), (std::vector<int>{1}));
  Tap(c.target);
  EXPECT_EQ(Colors(0), c.source);
  EXPECT_EQ(Colors(c.target), c.tapped);
  EXPECT_EQ(History(), c.history);
  EXPECT_EQ(gm()->MovingSteps, int(c.history.size()));
  // Putting a run back or being refused is not a move: the history, the move count, the first-move
  // flag and the star steps must all stay untouched.
  EXPECT_EQ(gm()->IsPlayedFirstMove, !c.history.empty());
  EXPECT_EQ(gm()->IfDoingAnyMovement(), !c.history.empty());
  EXPECT_EQ(StarsManager::instance->currentLevelSteps, int(c.history.size()));
  // No ball lost or made, lifted ones included.
  auto all = Board();
  // Colors leaves lifted balls out, so they are added as extra rows. Without them the refused
  // cases would seem to lose balls.
  for (int i = 0; i < TubeCount(); ++i) all.push_back(LiftedColors(i));
  EXPECT_EQ(ColorCounts(all), (std::map<int, int>{{1, 2}, {2, 8}, {3, 2}}));
  // Every ball left in a tube rests in its slot or bobs around it.
  for (int i = 0; i < TubeCount(); ++i)
    for (size_t k = 0; k < Tube(i)->balls.size(); ++k) {
      const BallBehaviour* b = Tube(i)->balls[k].get();
      // A lifted ball can still be listed in balls, and its rest point is not its slot, so it is
      // skipped. The others are checked by StartPos and not by position, because a bobbing ball
      // moves around that point.
      if (std::find_if(Tube(i)->SelectedBalls.begin(), Tube(i)->SelectedBalls.end(),
                       [b](const auto& r) { return r.get() == b; }) != Tube(i)->SelectedBalls.end())
        continue;
      EXPECT_NEAR(b->StartPos.y, BallBehaviour::SlotLocalPosition(*Tube(i), int(k)).y, 1e-4) << i << "/" << k;
    }
}

// RefusedFull expects the tapped tube to look empty because its four Blue form one run and all are
// lifted. In RefusedColour only the Green on top is lifted and the Yellow stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, PourTest,
    ::testing::Values(PourCase{"RoomForTwo", 1, {1, 2}, {3, 2, 2, 2}, {{0, 1, 2}}},
                      PourCase{"EmptyTube", 2, {1}, {2, 2, 2}, {{0, 2, 3}}},
                      PourCase{"PutBack", 0, {1, 2, 2, 2}, {1, 2, 2, 2}, {}},
                      // Refused: the tapped tube becomes the selection with its own top run lifted.
                      PourCase{"RefusedColour", 3, {1, 2, 2, 2}, {3}, {}},
                      PourCase{"RefusedFull", 4, {1, 2, 2, 2}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameplayManagerTest, ARefusedColourMovesTheSelectionToTheTappedTube) {
  UseLevels("Levels", {kPourBoard});
  Open();
  Tap(0);
  Tap(3);
  EXPECT_EQ(gm()->selectedStack.get(), Tube(3));
  EXPECT_EQ(LiftedColors(3), (std::vector<int>{1}));
  EXPECT_TRUE(Tube(0)->SelectedBalls.empty());
  // The former selection went straight back into its slots.
  EXPECT_EQ(Colors(0), (std::vector<int>{1, 2, 2, 2}));
  // Checked right after the tap: the returned top ball has the fourth slot, index 3, as its rest
  // point again.
  EXPECT_EQ(Tube(0)->balls.back()->StartPos, BallBehaviour::SlotLocalPosition(*Tube(0), 3));
  Tap(3);
  EXPECT_EQ(gm()->selectedStack.get(), nullptr);
  EXPECT_EQ(Colors(3), (std::vector<int>{3, 1}));
}

TEST_F(GameplayManagerTest, PressOnOneTubeAndReleaseOverAnotherPours) {
  UseLevels("Levels", {kPourBoard});
  Open();
  auto a = AutoPlayer::TubeScreenPoint(0), b = AutoPlayer::TubeScreenPoint(2);
  ASSERT_TRUE(a && b);
  // The same finger id runs through all three phases, so this is one touch. The press selects tube
  // 0, and the release over a different tube acts as the second tap.
  engine::Input::InjectTouch(3, TouchPhase::Began, *a);
  Frames(1);
  EXPECT_EQ(gm()->selectedStack.get(), Tube(0));
  engine::Input::InjectTouch(3, TouchPhase::Moved, *b);
  Frames(1);
  engine::Input::InjectTouch(3, TouchPhase::Ended, *b);
  Frames(1);
  Settle();
  EXPECT_EQ(Colors(2), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(History(), (std::vector<std::vector<int>>{{0, 2, 3}}));
}

TEST_F(GameplayManagerTest, TwoFingersInOneFrameAreTwoTapsInTwoFrames) {
  UseLevels("Levels", {kPourBoard});
  Open();
  auto a = AutoPlayer::TubeScreenPoint(0), b = AutoPlayer::TubeScreenPoint(2);
  engine::Input::InjectTouch(1, TouchPhase::Began, *a);
  engine::Input::InjectTouch(2, TouchPhase::Began, *b);
  Frames(1);
  // Both presses arrive together, but only the first is handled in this frame. The second waits in
  // the queue and pours in the next one.
  EXPECT_EQ(gm()->selectedStack.get(), Tube(0));
  Frames(1);
  EXPECT_EQ(gm()->selectedStack.get(), nullptr);
  EXPECT_TRUE(Tube(2)->isBusy);
  engine::Input::InjectTouch(1, TouchPhase::Ended, *a);
  engine::Input::InjectTouch(2, TouchPhase::Ended, *b);
  Frames(1);
  Settle();
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1}, {3, 2}, {2, 2, 2}, {3, 1}, {2, 2, 2, 2}}));
}

TEST_F(GameplayManagerTest, ATapOnATubeBeingPouredIntoWaitsUntilThePourHasLanded) {
  UseLevels("Levels", {kPourBoard});
  Open();
  // Run returns without waiting for the balls to land, unlike Tap, so the pour is still under way
  // when the next tap comes.
  Run("tube 0\ntube 2");
  ASSERT_TRUE(Tube(2)->isBusy);
  Run("tube 2");  // while balls still fly into it
  // The tap is kept in the queue, neither dropped nor applied to a half-filled tube.
  EXPECT_EQ(int(InputManager::instance->inputStack.size()), 1);
  Settle();
  Frames(2);
  // The queued tap was handled after the pour: it lifted the three Blue balls just poured.
  EXPECT_EQ(gm()->selectedStack.get(), Tube(2));
  EXPECT_EQ(LiftedColors(2), (std::vector<int>{2, 2, 2}));
}

class LivesTest : public StackSceneFixture, public ::testing::WithParamInterface<int> {};

TEST_P(LivesTest, OnlyTheFirstPourOfALevelAfterTheBeginnerLevelsSpendsALife) {
  const int level = GetParam();
  // Eleven copies of one board, so levels 10 and 11 differ in nothing but their number.
  UseLevels("Levels", std::vector<std::string>(11, "[[1,2,2,2],[2],[],[]]"));
  Open(0, level);
  LivesManager* lives = LivesManager::instance.get();
  ASSERT_NE(lives, nullptr);
  const int before = lives->GetCurrentLiveCount();
  // Level 10 is the last beginner level and costs nothing; level 11 costs one life.
  const int spent = level > 10 ? 1 : 0;
  EXPECT_EQ(gm()->CheckBeginnerPlayer(), level <= 10);
  Tap(0);
  Tap(2);
  EXPECT_EQ(lives->GetCurrentLiveCount(), before - spent) << "first pour";
  // Moves the single Blue of tube 1 into the empty tube 3, a valid second pour that must not cost
  // another life.
  Tap(1);
  Tap(3);
  EXPECT_EQ(lives->GetCurrentLiveCount(), before - spent) << "second pour";
}

INSTANTIATE_TEST_SUITE_P(Levels, LivesTest, ::testing::Values(10, 11));

// ----------------------------------------------------------------------------------------------------
// The win

TEST_F(GameplayManagerTest, AShortTubeFullOfOneColourBlocksTheWin) {
  // Capacity 4 (the first tube's); tube 3 holds only three.
  UseLevels("Levels", {"[[0,0,0,0],[2,2,2],[2],[0,0,0],[1,1,1]]"});
  Open();
  // A 0 in a level line is an empty slot. Tube 0 is thus an empty tube of four, and tube 3 an
  // empty one with only three slots.
  ASSERT_EQ(Tube(3)->limit, 3);
  // The three Green go into tube 3 and fill it, then the single Blue completes tube 1. Each colour
  // now sits in one tube.
  Tap(4);
  Tap(3);
  Tap(2);
  Tap(1);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{}, {2, 2, 2, 2}, {}, {1, 1, 1}, {}}));
  // Tube 3 is full by its own limit, but three balls fall short of the level's capacity of four,
  // so it counts neither as finished nor as a reason to celebrate.
  EXPECT_FALSE(gm()->levelCompleted);
  EXPECT_GT(Tube(1)->animationTimer, 0);  // the full tube still celebrates
  EXPECT_LE(Tube(3)->animationTimer, 0);
}

TEST_F(GameplayManagerTest, TwoPoursEndingAfterTheWinWinTheLevelOnce) {
  UseLevels("Levels", {"[[1,1,1],[2,2,2],[1],[2]]", "[[3,3,3,3],[]]", "[[4,4,4,4],[]]"});
  Open();
  // Both pours start before either has landed, so each completes a tube and both endings find a
  // finished board.
  Run("tube 2\ntube 0\ntube 3\ntube 1");
  Settle();
  EXPECT_TRUE(gm()->levelCompleted);
  // A win counted twice would move on to level 3. The third level line gives that mistake a real
  // level to land on, so it would show here and in the board checked later.
  EXPECT_EQ(GameSettings::CurrentLevel(), 2);
  EXPECT_EQ(GameSettings::MaxLevel(), 2);
  const int moves = gm()->MovingSteps;

  // Taps in the two seconds after the win change nothing.
  Run("tube 0\ntube 1\ntube 2\ntube 0");
  EXPECT_EQ(gm()->MovingSteps, moves);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 1, 1, 1}, {2, 2, 2, 2}, {}, {}}));
  // Undo is refused once the level is won, although both pours are still in the history.
  gm()->UndoBehaviour();
  Settle();
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 1, 1, 1}, {2, 2, 2, 2}, {}, {}}));
  Seconds(2.1);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{3, 3, 3, 3}, {}}));
  // The move count goes on across levels.
  Tap(0);
  Tap(1);
  // One more than the count taken before the win: setting up a new level does not reset it.
  EXPECT_EQ(gm()->MovingSteps, moves + 1);
}

// ----------------------------------------------------------------------------------------------------
// Undo

TEST_F(GameplayManagerTest, TwoUndosTakeBackTheTwoNewestPoursNewestFirst) {
  UseLevels("Levels", {"[[1,2,2],[2],[],[]]"});
  Open();
  Tap(0);
  Tap(1);  // two Blue onto the one Blue there
  Tap(0);
  Tap(2);  // the Green into an empty tube
  ASSERT_EQ(Board(), (std::vector<std::vector<int>>{{}, {2, 2, 2}, {1}, {}}));
  EXPECT_TRUE(gm()->CanDoUndo());
  gm()->UndoBehaviour();
  Settle();
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1}, {2, 2, 2}, {}, {}}));
  gm()->UndoBehaviour();
  Settle();
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 2, 2}, {2}, {}, {}}));
  EXPECT_TRUE(History().empty());
  // The last undone pour is kept apart from the history. It is the older one, which moved two
  // Blue, because undo works from newest to oldest.
  ASSERT_TRUE(gm()->lastUndo);
  EXPECT_EQ(gm()->lastUndo->BallsCount, 2);
  // Undoing does not give moves back: after two pours and two undos both counters still say 2.
  EXPECT_EQ(gm()->MovingSteps, 2);
  EXPECT_EQ(StarsManager::instance->currentLevelSteps, 2);
  EXPECT_FALSE(gm()->CanDoUndo());
  gm()->UndoBehaviour();  // nothing left to undo
  Settle();
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 2, 2}, {2}, {}, {}}));
}

TEST_F(GameplayManagerTest, AnUndoAskedForAsAPourStartsWaitsForItToLand) {
  UseLevels("Levels", {"[[1,2,2],[2],[],[]]"});
  Open();
  Tap(0);
  auto target = AutoPlayer::TubeScreenPoint(1);
  engine::Input::InjectTouch(4, TouchPhase::Began, *target);
  Frames(1);  // the press pours; no ball has left yet
  ASSERT_TRUE(Tube(1)->isBusy);
  // No ball is in flight yet, so lockers alone would make the tube look idle. The busy flag is
  // what has to hold the undo back.
  ASSERT_EQ(Tube(1)->lockers, 0);
  gm()->UndoBehaviour();
  // The undo schedules itself again under its own name and leaves the history entry alone until
  // the pour has landed.
  EXPECT_TRUE(gm()->IsInvoking("UndoBehaviour"));
  EXPECT_EQ(History().size(), 1u);
  engine::Input::InjectTouch(4, TouchPhase::Ended, *target);
  Seconds(3);
  Settle();
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 2, 2}, {2}, {}, {}}));
  EXPECT_TRUE(History().empty());
}

TEST_F(GameplayManagerTest, UndoPutsALiftedRunBackFirst) {
  UseLevels("Levels", {"[[1,2,2],[2],[],[]]"});
  Open();
  Tap(0);
  Tap(2);  // both Blue into tube 2
  Tap(1);  // lift the single Blue
  gm()->UndoBehaviour();
  Settle();
  // The lifted Blue goes back into tube 1 and the selection is dropped before the pour from 0 to 2
  // is reversed, so one undo call does both.
  EXPECT_EQ(gm()->selectedStack.get(), nullptr);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 2, 2}, {2}, {}, {}}));
}

TEST_F(GameplayManagerTest, ClearingTheBoardWhileBallsFlyLosesAndLeaksNothing) {
  UseLevels("Levels", {"[[1,2,2,2],[],[3,3],[]]"});
  Open();
  const int balls = CountLive<BallBehaviour>();
  // Three Blue leave tube 0 one after another. Stopping after a few frames catches the pour with
  // balls in both stages, in flight and still waiting.
  Run("tube 0\ntube 1");
  Frames(3);  // one ball flying, the others still to send
  ASSERT_TRUE(Tube(1)->CanMoveBalls);
  gm()->ClearCurrentLevel();
  Frames(1);
  // Balls in the middle of a pour go to the pool, unlike lifted ones, which clearing destroys. The
  // live count must therefore not drop.
  EXPECT_EQ(CountLive<BallBehaviour>(), balls);
  EXPECT_EQ(int(gm()->BallBehaviourPool.size()), balls);
  for (auto& ball : gm()->BallBehaviourPool) {
    EXPECT_EQ(ball->transform()->parent(), nullptr);
    EXPECT_NE(ball->BallState, BallState::Moving);
  }
  Seconds(1);  // nothing of the old pour lands anywhere
  gm()->LoadCurrentLevel(false);
  Seconds(1);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 2, 2, 2}, {}, {3, 3}, {}}));
  EXPECT_EQ(CountLive<BallBehaviour>(), balls);
  // No ball of the old pour is left inside a tube.
  for (int i = 0; i < TubeCount(); ++i) {
    EXPECT_FALSE(Tube(i)->isBusy);
    // Counts the balls parented to the tube and compares them with its list. A ball left over from
    // the old pour would be a child without an entry.
    int children = 0;
    for (engine::Transform* child : Tube(i)->transform()->children())
      if (child->gameObject()->GetComponent<BallBehaviour>()) ++children;
    EXPECT_EQ(children, int(Tube(i)->balls.size())) << "tube " << i;
  }
}

// ----------------------------------------------------------------------------------------------------
// Hidden-ball levels

TEST_F(GameplayManagerTest, AHiddenLevelCoversAllButTheTopBallAndUncoversWhatPlayExposes) {
  std::vector<std::string> lines(7, "[[1,2,2,2],[1,1,2],[],[]]");
  UseLevels("Levels", lines);
  Open(0, 7);
  ASSERT_TRUE(gm()->isHiddenLevel);
  // Reads the cover of each ball from the bottom up, so the last value belongs to the top ball.
  auto covered = [this](int i) {
    std::vector<bool> out;
    for (auto& b : Tube(i)->balls) out.push_back(b->IsCovered());
    return out;
  };
  EXPECT_EQ(covered(0), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(covered(1), (std::vector<bool>{true, true, false}));
  Tap(0);
  EXPECT_EQ(LiftedColors(0), (std::vector<int>{2, 2, 2}));  // covered balls lift with the run
  // Tube 1 holds three of four, so one Blue goes over and two return.
  Tap(1);                                                   // room for one
  // The two Blue balls left behind went back into tube 0: uncovered at once.
  EXPECT_EQ(covered(0), (std::vector<bool>{true, false, false}));
  // Lifts the two remaining Blue and pours them away, which exposes the Green. Run is used so that
  // the first check comes before the fade has finished.
  Run("tube 0\ntube 2");
  // The Green is now the top run: it fades in.
  EXPECT_TRUE(covered(0)[0]);
  Seconds(0.6);
  EXPECT_FALSE(covered(0)[0]);
}

// The three settings of the hidden-level check, and the levels it should then pick.
struct HiddenCase {
  bool active;
  int start, freq;
  std::vector<int> hidden;  // among levels 1..20
};

void PrintTo(const HiddenCase& c, std::ostream* os) {
  *os << (c.active ? "on" : "off") << ", start " << c.start << ", every " << c.freq;
}

class HiddenLevelTest : public StackSceneFixture, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenLevelTest, HiddenLevelsFollowTheStartAndTheFrequency) {
  const HiddenCase c = GetParam();
  Open(0, 1);
  GameSettings::hidden_level_active_android = c.active;
  GameSettings::hidden_level_start_android = c.start;
  GameSettings::hidden_level_freq_android = c.freq;
  std::vector<int> hidden;
  for (int n = 1; n <= 20; ++n) {
    // The check depends only on the current level and the settings, so no board has to be loaded
    // for each number.
    GameSettings::CurrentLevel(n);
    if (gm()->CheckHiddenLevel()) hidden.push_back(n);
  }
  EXPECT_EQ(hidden, c.hidden);
}

// With start 7 and frequency 5 the distance from the start must be a multiple of 5: 7, 12, 17.
// Frequency 0 means the start level alone, and -1 means every level from the start on.
INSTANTIATE_TEST_SUITE_P(
    Settings, HiddenLevelTest,
    ::testing::Values(HiddenCase{true, 7, 5, {7, 12, 17}}, HiddenCase{true, 7, 0, {7}},
                      HiddenCase{true, 7, -1, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
                      HiddenCase{false, 7, 5, {}}, HiddenCase{true, 18, 1, {18, 19, 20}}));

// ----------------------------------------------------------------------------------------------------
// Due checks

struct AudioAdCase {
  int start, freq;
  std::vector<int> due;  // among levels 1..12
};

void PrintTo(const AudioAdCase& c, std::ostream* os) {
  *os << "start " << c.start << ", every " << c.freq;
}

class AudioAdTest : public StackSceneFixture, public ::testing::WithParamInterface<AudioAdCase> {};

TEST_P(AudioAdTest, AudioAdsAreDueFromTheStartLevelAtTheFrequency) {
  const AudioAdCase c = GetParam();
  Open(0, 1);
  GameSettings::Odeeo_start_android = c.start;
  GameSettings::Odeeo_freq_android = c.freq;
  // The check refuses the level that last played an ad. Clearing the record keeps that rule from
  // hiding a level in the sweep.
  gm()->lastLvlPlayingAudioAd = -1;
  std::vector<int> due;
  for (int n = 1; n <= 12; ++n) {
    GameSettings::CurrentLevel(n);
    if (gm()->CheckPlayAudioAd()) due.push_back(n);
  }
  EXPECT_EQ(due, c.due);
}

// The interval is counted from the start level, not from zero: start 5 and frequency 4 give 5 and
// 9, and the next, 13, lies beyond the sweep.
INSTANTIATE_TEST_SUITE_P(Settings, AudioAdTest,
                         ::testing::Values(AudioAdCase{3, 3, {3, 6, 9, 12}}, AudioAdCase{3, 0, {3}},
                                           AudioAdCase{3, -1, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                                           AudioAdCase{5, 4, {5, 9}}));

TEST_F(GameplayManagerTest, AnAudioAdStartsOnceWhenItsLevelIsSetUpTwice) {
  Open(0, 3);
  EXPECT_EQ(gm()->lastLvlPlayingAudioAd, 3);
  EXPECT_FALSE(gm()->CheckPlayAudioAd());
  gm()->LoadCurrentLevel(false);
  EXPECT_EQ(gm()->lastLvlPlayingAudioAd, 3);
  // Level 4 is not due, so the record stays at 3. Level 6, three levels after the start, is due
  // and replaces it.
  GameSettings::CurrentLevel(4);
  gm()->LoadCurrentLevel(false);
  EXPECT_EQ(gm()->lastLvlPlayingAudioAd, 3);
  GameSettings::CurrentLevel(6);
  gm()->LoadCurrentLevel(false);
  EXPECT_EQ(gm()->lastLvlPlayingAudioAd, 6);
}

TEST_F(GameplayManagerTest, RatePromptAndBeginnerChecks) {
  Open(0, 1, 20);
  std::vector<int> rate, beginner;
  for (int n = 1; n <= 20; ++n) {
    // Both numbers move together because the prompt is only for a player on the highest level.
    GameSettings::MaxLevel(n);
    GameSettings::CurrentLevel(n);
    if (gm()->CheckShowingRateUs()) rate.push_back(n);
    if (gm()->CheckBeginnerPlayer()) beginner.push_back(n);
  }
  // The prompt comes every fifth level, at 6, 11 and 16, but not at level 1, although that fits
  // the same spacing.
  EXPECT_EQ(rate, (std::vector<int>{6, 11, 16}));
  EXPECT_EQ(beginner, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Not when replaying below the highest level, nor once the player has rated.
  GameSettings::MaxLevel(12);
  GameSettings::CurrentLevel(11);
  EXPECT_FALSE(gm()->CheckShowingRateUs());
  // Level 11 is the highest again and would be due, so only the rated flag can stop the prompt
  // below.
  GameSettings::MaxLevel(11);
  GameSettings::PlayerRatedGame(true);
  EXPECT_FALSE(gm()->CheckShowingRateUs());
}

TEST_F(GameplayManagerTest, LiftPointOfATubeAndABadIndex) {
  UseLevels("Levels", {kPourBoard});
  Open();
  EXPECT_EQ(gm()->GetTubeSelectedBallPos(2), Tube(2)->SelectedBallPosition->position());
  engine::Debug::ClearCaptured();
  // One index below the range, the first one past the five tubes, and one far outside. Each gets
  // the same fixed point far from the board instead of a failure.
  for (int bad : {-1, 5, 100}) {
    EXPECT_EQ(gm()->GetTubeSelectedBallPos(bad), engine::Vector3(100, 100, 100));
  }
  EXPECT_TRUE(engine::Debug::Contains("index out of range"));
  EXPECT_TRUE(gm()->CanDoAnyAction());
  // A single tube with its collider off is enough to block every action.
  Tube(1)->collider->set_enabled(false);
  EXPECT_FALSE(gm()->CanDoAnyAction());
}

TEST_F(GameplayManagerTest, TheBoardDumpShowsTubesSelectionPoursAndHistory) {
  UseLevels("Levels", {kPourBoard});
  Open();
  Tap(0);
  // Two of the three Blue fit into tube 1. This is the [0,1,2] entry, and it leaves tube 0 with
  // two balls.
  Tap(1);
  Tap(3);
  Run("tube 2");  // the lifted Green pours into the empty tube; the dump is taken while it flies
  nlohmann::json dump = engine::StateDump::Build();
  ASSERT_TRUE(dump.contains("board"));
  const nlohmann::json& board = dump["board"];
  EXPECT_EQ(board["tubes"].size(), 5u);
  EXPECT_EQ(board["tubes"][0]["capacity"], 4);
  EXPECT_EQ(board["tubes"][0]["balls"].size(), 2u);
  EXPECT_EQ(board["tubes"][0]["balls"][0]["color"], 1);
  EXPECT_EQ(board["tubes"][0]["balls"][0]["covered"], false);
  EXPECT_EQ(board["tubes"][2]["busy"], true);
  // The second entry is already there while its ball is in flight: a pour is recorded when it
  // starts, not when it lands.
  EXPECT_EQ(board["undo"], nlohmann::json::parse("[[0,1,2],[3,2,1]]"));
  EXPECT_EQ(board["MovingSteps"], 2);
  EXPECT_EQ(board["selected"], -1);
  EXPECT_EQ(board["levelCompleted"], false);
  EXPECT_EQ(board["layout"]["tubesCount"], 5);
  EXPECT_TRUE(board["placeholder"].is_null());
}

TEST_F(GameplayManagerTest, TubesAndBallsOfTheOldSkinAreNotReusedAfterAChangeDuringPlay) {
  UseLevels("Levels", {kPourBoard});
  Open();
  ASSERT_EQ(Tube(0)->tubeAnimation, TubeAnimation::Glowing);
  // The shop changes both skins while this board is up: its tubes and balls are not in the pools yet.
  ThemesManager::instance()->SetSelectedItem(Category::Tubes, 3);
  // Skins are numbered from 0 but the sprite names from 1, so item 2 shows as "ball_set3_".
  ThemesManager::instance()->SetSelectedItem(Category::Balls, 2);
  gm()->Restart();
  Frames(1);
  for (int i = 0; i < TubeCount(); ++i) {
    EXPECT_EQ(Tube(i)->tubeAnimation, TubeAnimation::Flipping);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (auto& ball : Tube(i)->balls) EXPECT_EQ(ball->myRenderer->sprite()->name.rfind("ball_set3_", 0), 0u);
  }
  // The old objects are gone rather than kept idle.
  EXPECT_EQ(CountLive<StackObject>(), TubeCount());
  // The 12 balls of kPourBoard and no more; old-skin balls kept anywhere would push the count up.
  EXPECT_EQ(CountLive<BallBehaviour>(), 12);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 2, 2, 2}, {3, 2}, {}, {3, 1}, {2, 2, 2, 2}}));
}

TEST_F(GameplayManagerTest, ClearingAfterAnUndoKeepsTheBallsTheUndoPouredBack) {
  UseLevels("Levels", {"[[1,2,2],[2],[],[]]"});
  Open();
  const int balls = CountLive<BallBehaviour>();
  Tap(0);
  Tap(1);
  gm()->UndoBehaviour();
  Settle();
  // The undo lifted the run from tube 1 and poured it back: nothing is lifted any more.
  for (int i = 0; i < TubeCount(); ++i) EXPECT_TRUE(Tube(i)->SelectedBalls.empty()) << i;
  // Clearing destroys the balls still listed as lifted. If the undo left its two Blue in that
  // list, they would be destroyed here and only two of the four balls would reach the pool.
  gm()->ClearCurrentLevel();
  Frames(1);
  EXPECT_EQ(CountLive<BallBehaviour>(), balls);
  EXPECT_EQ(int(gm()->BallBehaviourPool.size()), balls);
  gm()->LoadCurrentLevel(false);
  EXPECT_EQ(Board(), (std::vector<std::vector<int>>{{1, 2, 2}, {2}, {}, {}}));
  EXPECT_EQ(CountLive<BallBehaviour>(), balls);
}
