// Taps on the game screen at the odd moments the soak (GameScreenSoakTest) found mishandled: buttons
// pressed in the two seconds after a win, the pause toggled meanwhile, a restart while paused, two
// buttons in one frame with a rewarded video on its way, and a restart paid by a video that ends
// under another popup. Each case checks that the tube input is off exactly while something covers
// the board, and that nothing is granted where it cannot go.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/InputManager.h"
#include "engine/Input.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/ui/EventSystem.h"
#include "platform/ScriptedAdMediation.h"
#include "progress/LivesManager.h"
#include "tests/services/ServicesSceneFixture.h"
#include "ui/UIManager.h"

using nlohmann::json;

namespace {

// Capacity-4 boards: one that takes many pours without being won, one a single pour (3 to 2) from the
// win.
const std::string kOpenBoard = "[[1,1,2,2],[2,2,1,1],[],[]]";
const std::string kOnePourFromWin = "[[1,1,1,1],[2,2,2,2],[5,5,5],[5],[]]";

class GameScreenOddMomentsTest : public ServicesSceneFixture {
 protected:
  UIManager* ui() const { return UIManager::Instance.get(); }
  bool TubeInput() const { return InputManager::instance && InputManager::instance->_isActive; }
  void UseBoard(const std::string& line) { UseLevels("Levels", std::vector<std::string>(20, line)); }
  json Screens() const { return engine::StateDump::Build()["screens"]; }
  bool AnyPopup() const { return !Screens()["popups"].empty(); }
  void Press(const std::string& name) {
    EXPECT_TRUE(engine::EventSystem::PressByName(name)) << name;
    Frames(1);
  }
  // The middle of a button's rectangle, as the dump gives it.
  engine::Vector2 Centre(const std::string& name) const {
    const json screens = Screens();
    for (const json& b : screens["buttons"])
      if (b["name"] == name)
        return {b["rect"][0].get<float>() + b["rect"][2].get<float>() / 2,
                b["rect"][1].get<float>() + b["rect"][3].get<float>() / 2};
    ADD_FAILURE() << "no button " << name;
    return {0, 0};
  }
  // Two fingers tap two buttons in the same frame.
  void TapTogether(const std::string& first, const std::string& second) {
    const engine::Vector2 a = Centre(first), b = Centre(second);
    engine::Input::InjectTouch(1, engine::TouchPhase::Began, a);
    engine::Input::InjectTouch(1, engine::TouchPhase::Ended, a);
    engine::Input::InjectTouch(2, engine::TouchPhase::Began, b);
    engine::Input::InjectTouch(2, engine::TouchPhase::Ended, b);
    Frames(3);  // each finger's press, then its release, reach the screen one frame after another
  }
  static void SetLives(int lives) {
    GameSettings::TimeToGetMaxLives(LivesManager::GetTimeNow() + (GameSettings::MaxLivesCount - lives) * 600);
    if (LivesManager* manager = LivesManager::instance.get()) manager->UpdateLivesUI();
  }
  ScriptedAdMediation& Ads() { return Double<ScriptedAdMediation>(); }
};

TEST_F(GameScreenOddMomentsTest, ButtonsPressedInTheTwoSecondsAfterAWinLeaveTheBoardClosed) {
  // Each case is pressed once the last pour has landed, while the celebration runs.
  const std::vector<std::vector<std::string>> cases = {
      {UIManager::kHomeButton},
      {UIManager::kRestartButton},
      {UIManager::kUndoButton},
      {UIManager::kPauseButton, UIManager::kPauseButton},
      {UIManager::kUndoButton, UIManager::kHomeButton, UIManager::kRestartButton},
  };
  UseBoard(kOnePourFromWin);
  Open(0, 12, 20);
  for (const auto& presses : cases) {
    SCOPED_TRACE(testing::Message() << presses.size() << " presses, first " << presses.front());
    ASSERT_EQ(ui()->ScreenShown(), "game");
    ASSERT_EQ(TubeCount(), 5);
    Run("tube 3\ntube 2");
    for (int k = 0; k < 120 && !gm()->levelCompleted; ++k) Frames(1);
    ASSERT_TRUE(gm()->levelCompleted);
    ASSERT_FALSE(TubeInput());
    const int level = GameSettings::CurrentLevel();
    for (const std::string& name : presses) {
      Press(name);
      EXPECT_FALSE(AnyPopup()) << name;
      EXPECT_FALSE(TubeInput()) << name;
      EXPECT_EQ(ui()->ScreenShown(), "game") << name;
    }
    // A tap on a tube meanwhile is not taken.
    Run("tube 0");
    EXPECT_FALSE(gm()->selectedStack);
    // The win goes on to the next level as if nothing had been pressed, with the board open again.
    Seconds(2.5);
    if (ui()->ScreenShown() == "win") ui()->LoadNextLevelAction();
    Seconds(0.2);
    EXPECT_EQ(GameSettings::CurrentLevel(), level);
    EXPECT_EQ(ui()->ScreenShown(), "game");
    EXPECT_TRUE(TubeInput());
    EXPECT_EQ(engine::Time::timeScale, 1);
  }
}

TEST_F(GameScreenOddMomentsTest, UnpausingUnderAPopupKeepsTheBoardClosedAndARestartWhilePausedPlaysOn) {
  UseBoard(kOpenBoard);
  Open(0, 12, 20);
  Run("tube 0\ntube 2");
  Settle();
  ASSERT_EQ(History().size(), 1u);

  // Paused, then the restart popup; unpausing under it keeps the taps off the board.
  Press(UIManager::kPauseButton);
  ASSERT_EQ(engine::Time::timeScale, 0);
  ui()->OnOpenRestartPopup();
  ASSERT_EQ(Screens()["popups"], json::array({"restartPopup"}));
  ui()->GamePauseAction();
  EXPECT_EQ(engine::Time::timeScale, 1);
  EXPECT_FALSE(TubeInput());

  // Paused again and confirmed: the level is set up again running, not frozen with its taps on.
  ui()->GamePauseAction();
  Press("RestartPopupConfirm");
  Seconds(0.2);
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(engine::Time::timeScale, 1);
  EXPECT_FALSE(Screens()["hud"]["paused"].get<bool>());
  EXPECT_FALSE(AnyPopup());
  EXPECT_TRUE(TubeInput());
}

TEST_F(GameScreenOddMomentsTest, AnExtraTubeVideoEndingAfterTheLevelWasLeftAddsNothingAndOneBoardGetsOneTube) {
  UseBoard(kOpenBoard);
  Open(0, 12, 20);
  ASSERT_EQ(TubeCount(), 4);

  // Watch and home in one frame: the offer closes for the video, home leaves the level at once (no
  // move made). The video then ends watched, over the start screen.
  ui()->OnOpenExtraTubePopup();
  TapTogether("ExtraTubePopupWatch", UIManager::kHomeButton);
  ASSERT_EQ(ui()->ScreenShown(), "start");
  ASSERT_TRUE(Ads().FinishShow(true));
  Seconds(0.2);
  EXPECT_EQ(ui()->ScreenShown(), "start");
  EXPECT_EQ(TubeCount(), 0);
  EXPECT_EQ(gm()->lastAddedTubeLevel, -1);

  // On a board in play the first video adds the tube; a second one (the offer opened again) does not.
  ui()->LoadCurrentLevel(false);
  Seconds(0.2);
  for (int video = 0; video < 2; ++video) {
    ui()->OnOpenExtraTubePopup();
    Press("ExtraTubePopupWatch");
    ASSERT_TRUE(Ads().FinishShow(true)) << video;
    Seconds(0.2);
    EXPECT_EQ(TubeCount(), 5) << video;
  }
  EXPECT_EQ(gm()->lastAddedTubeLevel, 12);
}

TEST_F(GameScreenOddMomentsTest, ARestartPaidByAVideoThatEndsUnderAnotherPopupKeepsTheBoardClosed) {
  UseBoard(kOpenBoard);
  Open(0, 12, 20);
  Run("tube 0\ntube 2");
  Settle();
  SetLives(0);
  // No lives: the confirmed restart offers a life for a video.
  ui()->OnOpenRestartPopup();
  Press("RestartPopupConfirm");
  ASSERT_EQ(Screens()["popups"], json::array({"GetMoreLivePopup"}));

  // Watch, and in the same frame home, which asks before leaving a started level.
  TapTogether("LivesPopupWatch", UIManager::kHomeButton);
  ASSERT_EQ(Screens()["popups"], json::array({"backToMenuPopup"}));
  ASSERT_TRUE(Ads().FinishShow(true));
  Seconds(0.2);
  // The life was paid and the level restarted, under the question still asked.
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(Screens()["popups"], json::array({"backToMenuPopup"}));
  EXPECT_FALSE(TubeInput());
  Press("BackToMenuPopupCancel");
  EXPECT_TRUE(TubeInput());
}

}  // namespace
