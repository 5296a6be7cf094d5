// The tutorial on the real board: every script of the scene wins its level when followed tap by tap
// through the touch input, with only the expected tube taking taps; the veil, the hand, the raised
// tube and the helper line follow the script; the hint tutorial points at the hint button once; and
// nothing is left locked when a tutorial is cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/ui/TutorialFixture.h"
#include "ui/UIManager.h"

namespace {

using Strings = std::vector<std::string>;

class TutorialManagerTest : public TutorialFixture {};

// Every tube but `except` is at rest below the veil, and `except` with its balls is above it.
void ExpectRaisedOnly(const StackObject* raised) {
  for (const auto& ref : GameplayManager::Instance->stacks) {
    const StackObject* tube = ref.get();
    const bool up = tube == raised;
    EXPECT_EQ(tube->mainSpriteRenderer->sortingOrder() > TutorialManager::kOverlayOrder, up)
        << tube->gameObject()->name;
    for (const auto& ball : tube->balls) {
      if (ball->BallState == BallState::Moving || ball->BallState == BallState::Pop) continue;
      EXPECT_EQ(ball->myRenderer->sortingOrder() > TutorialManager::kOverlayOrder, up)
          << tube->gameObject()->name;
    }
  }
}

class EveryScript : public TutorialFixture, public ::testing::WithParamInterface<TutorialLevelSteps> {};

TEST_P(EveryScript, WinsItsLevelThroughTheTouchInputWithOnlyTheExpectedTubeTakingTaps) {
  const TutorialLevelSteps& script = GetParam();
  OpenWithTutorial(0, script.levelIndex);
  ASSERT_TRUE(tut_->IsLevelTutRunning());
  EXPECT_TRUE(OverlayShown());
  for (size_t k = 0; k < script.steps.size(); ++k) {
    const int expected = script.steps[k];
    SCOPED_TRACE("step " + std::to_string(k));
    ASSERT_EQ(tut_->ExpectedTube(), expected);
    std::string only(size_t(TubeCount()), '0');
    only[size_t(expected)] = '1';
    EXPECT_EQ(Taps(), only);
    EXPECT_TRUE(HandShown());
    ExpectRaisedOnly(Tube(expected));
    // A tap on any other tube reaches nothing: the board and the script stay as they are.
    const int other = (expected + 1) % TubeCount();
    const auto before = Board();
    Tap(other);
    EXPECT_EQ(Board(), before);
    EXPECT_EQ(tut_->stepIndex, int(k));
    EXPECT_EQ(gm()->selectedStack.get() != nullptr, k % 2 == 1);
    Tap(expected);
  }
  EXPECT_TRUE(gm()->levelCompleted);
  EXPECT_FALSE(tut_->IsLevelTutRunning());
  EXPECT_EQ(Taps(), std::string(size_t(TubeCount()), '1'));
  EXPECT_TRUE(gm()->CanDoAnyAction());
  EXPECT_FALSE(OverlayShown());
  EXPECT_FALSE(HandShown());
  ExpectRaisedOnly(nullptr);
  EXPECT_EQ(Heard().back(), "Disable");
}

INSTANTIATE_TEST_SUITE_P(Scene, EveryScript, ::testing::ValuesIn(TutorialScripts::Scripts()),
                         [](const auto& info) { return "Level" + std::to_string(info.param.levelIndex); });

TEST_F(TutorialManagerTest, TwoStepScriptShowsThePourLineThenGivesEveryTubeBack) {
  OpenWithTutorial(0, 1);  // [[9],[9,9,9]]
  // The picture of the ball to move, as the board draws it (a black ball on a dark background is
  // drawn in the generic look).
  const std::string black = Tube(0)->balls.back()->myRenderer->sprite()->name;
  EXPECT_EQ(Heard(), Strings{"SelectBalls(" + black + ")"});
  EXPECT_EQ(Taps(), "10");
  EXPECT_GT(TubeOrder(0), TutorialManager::kOverlayOrder);
  EXPECT_LT(TubeOrder(1), TutorialManager::kOverlayOrder);
  // The first hand points at the top ball, a little right of the tube.
  EXPECT_FLOAT_EQ(HandPosition().y, Tube(0)->balls.back()->transform()->position().y);
  EXPECT_FLOAT_EQ(HandPosition().x, Tube(0)->transform()->position().x + TutorialScripts::kHandOffset.x);

  Tap(0);
  EXPECT_EQ(Heard(), Strings{"MoveBalls(" + black + ")"});
  EXPECT_EQ(Taps(), "01");
  EXPECT_EQ(LiftedColors(0), std::vector<int>{int(BallColor::Black)});
  // The lifted ball stays above the veil; the tube it left goes under it, the target comes up.
  EXPECT_EQ(Tube(0)->SelectedBalls.front()->myRenderer->sortingOrder(), TutorialManager::kRaisedBallOrder);
  EXPECT_LT(TubeOrder(0), TutorialManager::kOverlayOrder);
  EXPECT_GT(TubeOrder(1), TutorialManager::kOverlayOrder);
  EXPECT_GT(TopBallOrder(1), TutorialManager::kOverlayOrder);
  const engine::Vector3 target = Tube(1)->transform()->position() + TutorialScripts::kHandOffset;
  EXPECT_FLOAT_EQ(HandPosition().x, target.x);
  EXPECT_FLOAT_EQ(HandPosition().y, target.y);

  Run("tube 1");
  // The last step: the veil goes as the pour starts, not when it lands.
  EXPECT_FALSE(OverlayShown());
  EXPECT_EQ(Heard(), Strings{"Disable"});
  EXPECT_EQ(Taps(), "11");
  Settle();
  EXPECT_TRUE(gm()->levelCompleted);
  EXPECT_EQ(TopBallOrder(1), BallBehaviour::kRestSortingOrder);
  EXPECT_EQ(TubeOrder(1), TubeOrder(0));
}

TEST_F(TutorialManagerTest, ABallPouredBetweenStepsFliesAboveTheVeilAndLandsRaisedInTheStepTube) {
  OpenWithTutorial(0, 2);  // [[10,10,1,10],[10],[1,1,1]]: 0 -> 1, then lift from 0 again
  Tap(0);
  Run("tube 1");
  ASSERT_TRUE(OverlayShown());
  EXPECT_EQ(tut_->ExpectedTube(), 0);
  // The white ball flies at the board's flying order, which the veil shares; made with the scene,
  // before any ball, the veil is drawn first and the ball over it.
  const auto& objects = engine_->objects();
  auto place = [&](const engine::GameObject* go) {
    for (size_t i = 0; i < objects.size(); ++i)
      if (objects[i].get() == go) return int(i);
    return -1;
  };
  const int veil = place(tut_->fadedBGs[0].get());
  EXPECT_EQ(tut_->fadedBGs[0]->GetComponent<engine::SpriteRenderer>()->sortingOrder(),
            BallBehaviour::kFlyingSortingOrder);
  bool sawFlight = false;
  for (int f = 0; f < 60 && !Idle(); ++f) {
    Frames(1);
    for (const auto& ball : Tube(1)->balls)
      if (ball->BallState == BallState::Moving) {
        sawFlight = true;
        EXPECT_EQ(ball->myRenderer->sortingOrder(), BallBehaviour::kFlyingSortingOrder);
        EXPECT_GT(place(ball->gameObject()), veil);
      }
  }
  EXPECT_TRUE(sawFlight);
  Settle();
  ExpectRaisedOnly(Tube(0));
}

TEST_F(TutorialManagerTest, AScriptRunsOnlyOnTheChallengePath) {
  OpenWithTutorial(1, 1);  // level 1 of "Classic": a script has that number, but not this path
  EXPECT_FALSE(tut_->CheckIfTutorialLevel());
  EXPECT_FALSE(tut_->IsLevelTutRunning());
  EXPECT_EQ(Taps(), std::string(size_t(TubeCount()), '1'));
  EXPECT_FALSE(OverlayShown());
  EXPECT_FALSE(HandShown());
  EXPECT_TRUE(Heard().empty());
}

TEST_F(TutorialManagerTest, AWrongTubeIsReportedAndTakenAsTheExpectedOne) {
  OpenWithTutorial(0, 2);
  engine::Debug::ClearCaptured();
  tut_->OnFinishStep(2);  // the script expects tube 0
  EXPECT_TRUE(engine::Debug::Contains("failll"));
  EXPECT_EQ(tut_->stepIndex, 1);
  EXPECT_EQ(tut_->ExpectedTube(), 1);
  EXPECT_EQ(Taps(), "010");
  tut_->OnFinishStep(7);  // not even a tube of the board
  EXPECT_EQ(tut_->stepIndex, 2);
  EXPECT_EQ(Taps(), "100");
}

TEST_F(TutorialManagerTest, ReplayingATutorialLevelPlaysItsScriptAgain) {
  OpenWithTutorial(0, 1);
  Tap(0);
  Tap(1);
  ASSERT_TRUE(gm()->levelCompleted);
  ASSERT_EQ(GameSettings::CurrentLevel(), 2);
  // The win screen's play-again: back to the level just won.
  gm()->startsLevelsItself = false;
  Seconds(2.5);
  Heard();
  GameSettings::CurrentLevel(1);
  gm()->LoadCurrentLevel(true);
  EXPECT_TRUE(tut_->IsLevelTutRunning());
  EXPECT_EQ(tut_->stepIndex, 0);
  EXPECT_EQ(Taps(), "10");
  EXPECT_EQ(Heard(), Strings{"SelectBalls(" + Tube(0)->balls.back()->myRenderer->sprite()->name + ")"});
}

TEST_F(TutorialManagerTest, LeavingAScriptHalfwayGivesThePooledTubesBack) {
  OpenWithTutorial(0, 2);
  Tap(0);
  ASSERT_EQ(Taps(), "010");
  Heard();
  GameSettings::CurrentLevel(5);
  gm()->LoadCurrentLevel(false);  // the same tube objects come out of the pool
  EXPECT_FALSE(tut_->IsLevelTutRunning());
  EXPECT_EQ(Heard(), Strings{"Disable"});
  EXPECT_EQ(Taps(), std::string(size_t(TubeCount()), '1'));
  EXPECT_FALSE(OverlayShown());
  EXPECT_FALSE(HandShown());
  ExpectRaisedOnly(nullptr);
}

TEST_F(TutorialManagerTest, AScriptNamingATubeTheBoardLacksDoesNotStart) {
  tut_ = nullptr;
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(1);
  GameSettings::CurrentLevel(1);
  keepTutorial = true;
  BuildScene();
  tut_ = TutorialManager::instance.get();
  ASSERT_NE(tut_, nullptr);
  tut_->tutorialMapping = {{1, {0, 2}}};  // level 1 has two tubes
  Listen();
  engine::Debug::ClearCaptured();
  Frames(1);
  EXPECT_TRUE(engine::Debug::Contains("names tube 2 but the board has 2 tubes"));
  EXPECT_FALSE(tut_->IsLevelTutRunning());
  EXPECT_EQ(Taps(), "11");
  EXPECT_FALSE(OverlayShown());
}

TEST_F(TutorialManagerTest, AScriptWhosePourTheBoardRefusesDoesNotStart) {
  // Level lines of the player's own: the first script's pour would go into a full tube, and with
  // every other tube locked the level could never be played.
  UseLevels("Levels", {"[[1,1,2,2],[2,2,1,1],[],[]]"});
  tut_ = nullptr;
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(1);
  GameSettings::CurrentLevel(1);
  keepTutorial = true;
  BuildScene();
  tut_ = TutorialManager::instance.get();
  ASSERT_NE(tut_, nullptr);
  Listen();
  engine::Debug::ClearCaptured();
  Frames(1);
  EXPECT_TRUE(engine::Debug::Contains(
      "the script of level 1 does not fit the board (the pour from tube 0 into tube 1 is refused)"));
  EXPECT_FALSE(tut_->IsLevelTutRunning());
  EXPECT_EQ(Taps(), "1111");
  EXPECT_FALSE(OverlayShown());
  EXPECT_TRUE(Heard().empty());
}

TEST_F(TutorialManagerTest, LevelTenPointsAtTheHintButtonOnceWithEveryTubeLocked) {
  OpenWithTutorial(0, 10);
  EXPECT_TRUE(tut_->IsHintTutShowing());
  EXPECT_EQ(Heard(), Strings{"HintTut"});
  EXPECT_EQ(Taps(), std::string(size_t(TubeCount()), '0'));
  EXPECT_FALSE(gm()->CanDoAnyAction());
  EXPECT_TRUE(OverlayShown(tut_->fadedBGs.size() - 1));
  // The placeholder arrives after the set-up and is locked with the tubes.
  ASSERT_NE(gm()->maskedTube.get(), nullptr);
  EXPECT_FALSE(gm()->maskedTube->HitArea()->enabled());

  // The hand points at the game screen's own hint button, set below and to the left of its middle so
  // the fingertip touches the button's edge.
  ASSERT_NE(UIManager::Instance.get(), nullptr);
  EXPECT_EQ(tut_->hintButton.get(), UIManager::Instance->GetHintObject());
  Frames(2);
  EXPECT_TRUE(HandShown());
  EXPECT_LT(tut_->handCursor->transform()->localScale().x, 0);  // mirrored, pointing right
  engine::Camera* camera = engine::Camera::main();
  const engine::Vector3 screen = tut_->hintButton->position();
  const engine::Vector3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 10});
  EXPECT_NEAR(HandPosition().x, world.x - TutorialManager::kHintHandGap, 1e-4);
  EXPECT_NEAR(HandPosition().y, world.y - TutorialManager::kHintHandGap, 1e-4);

  ASSERT_TRUE(tut_->CheckIfHintTutorial());
  tut_->OnFinishHintTutorial();
  EXPECT_TRUE(GameSettings::IsPlayedHintsTut());
  EXPECT_FALSE(tut_->IsHintTutShowing());
  EXPECT_EQ(Taps(), std::string(size_t(TubeCount()), '1'));
  EXPECT_TRUE(gm()->maskedTube->HitArea()->enabled());
  EXPECT_FALSE(HandShown());
  EXPECT_FALSE(OverlayShown(tut_->fadedBGs.size() - 1));

  gm()->LoadCurrentLevel(false);
  Seconds(0.2);
  EXPECT_FALSE(tut_->IsHintTutShowing());
  EXPECT_EQ(Taps(), std::string(size_t(TubeCount()), '1'));

  // Back on a tutorial level the hand points the drawn way again.
  GameSettings::CurrentLevel(1);
  gm()->LoadCurrentLevel(false);
  ASSERT_TRUE(tut_->IsLevelTutRunning());
  EXPECT_TRUE(HandShown());
  EXPECT_GT(tut_->handCursor->transform()->localScale().x, 0);
}

struct HintCase {
  const char* name;
  int path, level;
  bool played, shown;
};

class HintTutorialDue : public TutorialFixture, public ::testing::WithParamInterface<HintCase> {};

TEST_P(HintTutorialDue, OnlyOnChallengeFromItsLevelUntilPlayed) {
  const HintCase& c = GetParam();
  OpenWithTutorial(c.path, c.level, c.played);
  EXPECT_EQ(tut_->CheckIfHintTutorial(), c.shown);
  EXPECT_EQ(tut_->IsHintTutShowing(), c.shown);
  EXPECT_EQ(OverlayShown(), c.shown);
  EXPECT_EQ(gm()->CanDoAnyAction(), !c.shown);
  EXPECT_EQ(Heard(), c.shown ? Strings{"HintTut"} : Strings{});
}

INSTANTIATE_TEST_SUITE_P(Cases, HintTutorialDue,
                         ::testing::Values(HintCase{"ChallengeNine", 0, 9, false, false},
                                           HintCase{"ChallengeTen", 0, 10, false, true},
                                           HintCase{"ChallengeLater", 0, 25, false, true},
                                           HintCase{"ChallengeTenPlayed", 0, 10, true, false},
                                           HintCase{"ClassicTen", 1, 10, false, false},
                                           HintCase{"ClassicLater", 1, 30, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutorialManagerTest, AHintTutorialLeftUnplayedShowsAgainOnTheNextLevelLoad) {
  OpenWithTutorial(0, 10);
  ASSERT_TRUE(tut_->IsHintTutShowing());
  Heard();
  gm()->Restart();
  Seconds(0.2);
  EXPECT_TRUE(tut_->IsHintTutShowing());
  EXPECT_EQ(Heard(), (Strings{"Disable", "HintTut"}));
  EXPECT_EQ(Taps(), std::string(size_t(TubeCount()), '0'));
  EXPECT_FALSE(GameSettings::IsPlayedHintsTut());
}

TEST_F(TutorialManagerTest, DumpNamesTheStepTheTubeTheHintTutorialAndTheHand) {
  OpenWithTutorial(0, 2);
  Tap(0);
  nlohmann::json out;
  tut_->DumpSummary(out);
  EXPECT_EQ(out["levelTutorial"], true);
  EXPECT_EQ(out["scriptLevel"], 2);
  EXPECT_EQ(out["stepIndex"], 1);
  EXPECT_EQ(out["expectedTube"], 1);
  EXPECT_EQ(out["pickUp"], false);
  EXPECT_EQ(out["hintTutorial"], false);
  EXPECT_EQ(out["overlaysShown"], 1);
  EXPECT_EQ(out["hand"]["shown"], true);
  EXPECT_FLOAT_EQ(out["hand"]["x"].get<float>(), HandPosition().x);
  EXPECT_EQ(out["hand"]["mirrored"], false);
}

}  // namespace
