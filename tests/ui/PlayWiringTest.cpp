// A level on the real scene with every part wired as the game runs it: the hint button with its
// counted hints and the lost-position offer, the tutorial's helper line through the real screens, the
// win screen and its buttons, the rate prompt over it, and the desktop's keys at odd moments.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Input.h"
#include "engine/Localization.h"
#include "engine/StateDump.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/ScriptedProductAnalytics.h"
#include "services/HouseAdsOverlay.h"
#include "services/RateUs.h"
#include "services/consent/CustomGdpr.h"
#include "tests/services/ServicesSceneFixture.h"
#include "ui/GameKeys.h"
#include "ui/GemsAnimation.h"
#include "ui/SolverHelper.h"
#include "ui/UIManager.h"
#include "ui/WinScreenGoal.h"
#include "ui/WinScreenStart.h"

using nlohmann::json;

namespace {

// Capacity-4 boards: one that takes many pours without being won, one a single pour from the win.
const std::string kOpenBoard = "[[1,1,2,2],[2,2,1,1],[],[]]";
const std::string kOnePourFromWin = "[[1,1,1,1],[2,2,2,2],[5,5,5],[5],[]]";
// Winnable after the first two pours of kLostWalk, lost after the last two: two undos lead back.
const std::string kLostLevel = "[[3,3,1,3],[2,3,1,2],[2,1,2,1],[]]";
const std::vector<std::pair<int, int>> kLostWalk = {{1, 3}, {2, 1}, {2, 3}, {1, 2}};

const json kRed = json::array({1.0, 0.0, 0.0, 1.0});

class PlayWiringTest : public ServicesSceneFixture {
 protected:
  UIManager* ui() const { return UIManager::Instance.get(); }
  void UseBoard(const std::string& line) { UseLevels("Levels", std::vector<std::string>(20, line)); }
  void Press(const std::string& name) {
    EXPECT_TRUE(engine::EventSystem::PressByName(name)) << name;
    Frames(1);
  }
  void Pour(int from, int to) {
    Tap(from);
    Tap(to);
  }
  // A key pressed and released, as the desktop delivers it.
  void Key(engine::KeyCode key, bool ctrl = false) {
    if (ctrl) engine::Input::InjectKey(engine::KeyCode::LeftControl, true);
    engine::Input::InjectKey(key, true);
    Frames(1);
    engine::Input::InjectKey(key, false);
    if (ctrl) engine::Input::InjectKey(engine::KeyCode::LeftControl, false);
    Frames(1);
  }
  std::string LastKeyPress() const {
    const GameKeys* keys = engine::GameObject::Find(GameKeys::kName)->GetComponent<GameKeys>();
    return keys->lastPressed;
  }
  json Screens() const { return engine::StateDump::Build()["screens"]; }
  std::vector<std::string> Popups() const {
    std::vector<std::string> out;
    const json screens = Screens();
    for (const json& p : screens["popups"]) out.push_back(p.get<std::string>());
    return out;
  }
  SolverHelper* Hints() const {
    return engine::GameObject::Find(SolverHelper::kTemplateName)->GetComponent<SolverHelper>();
  }
  WinScreenStart* Win() const { return ui()->WinScreen->GetComponent<WinScreenStart>(); }
  // Frames until the hint component has answered.
  void UntilAnswered() {
    for (int k = 0; k < 100 && Hints()->phase() != SolverHelper::Phase::Idle; ++k) Frames(1);
    ASSERT_EQ(Hints()->phase(), SolverHelper::Phase::Idle);
    Frames(1);
  }
  // Frames until the win screen's buttons have come (its rows take a few seconds).
  void UntilWinButtons() {
    for (int k = 0; k < 600 && !Win()->nextLevelButton->gameObject()->activeInHierarchy(); ++k) Frames(1);
    ASSERT_TRUE(Win()->nextLevelButton->gameObject()->activeInHierarchy());
  }
  static std::string Map(const std::string& key) {
    return engine::Localization::GetTable("Map").GetLocalizedString(key);
  }
};

// The sorting order a canvas element is drawn with: its root canvas'.
int DrawnOrder(const engine::GameObject* go) {
  int order = -1;
  for (const engine::Transform* t = go->transform(); t; t = t->parent())
    if (const auto* canvas = t->gameObject()->GetComponent<engine::Canvas>()) order = canvas->sortingOrder;
  return order;
}

TEST_F(PlayWiringTest, TheLastHintIsDeliveredInRedAndTheNextPressOffersMoreHints) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  GameSettings::CurrentHintsCount(1);
  ui()->UpdateHintsCountUI();
  EXPECT_EQ(Screens()["hud"]["hints"], "1");

  Press(UIManager::kHintButton);
  UntilAnswered();
  json screens = Screens();
  ASSERT_TRUE(screens["hintArrows"]["shown"].get<bool>());
  const int from = screens["hintArrows"]["from"], to = screens["hintArrows"]["to"];
  EXPECT_EQ(Hints()->move->fromIndex, from);
  EXPECT_EQ(Hints()->move->toIndex, to);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 0);
  EXPECT_EQ(screens["hud"]["hints"], "0");
  EXPECT_EQ(screens["hud"]["hintsColor"], kRed);

  // A second press while the arrows show is the same hint; nothing is spent or offered.
  Press(UIManager::kHintButton);
  Frames(2);
  EXPECT_TRUE(Popups().empty());

  // The hinted pour hides the arrows; the next press has no hint left and offers the video.
  Pour(from, to);
  EXPECT_FALSE(Screens()["hintArrows"]["shown"].get<bool>());
  Press(UIManager::kHintButton);
  Frames(1);
  EXPECT_EQ(Popups(), std::vector<std::string>{"extraHintsPopup"});
  EXPECT_FALSE(InputManager::instance->_isActive);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 0);
}

TEST_F(PlayWiringTest, ALostPositionOffersTheWayBackForOneUndoWhileOneIsLeft) {
  UseBoard(kLostLevel);
  Open(0, 12);
  for (auto [from, to] : kLostWalk) Pour(from, to);
  ASSERT_EQ(History().size(), 4u);

  // No undo left: the popup says why, and offers no way back.
  ui()->UndoActionCount = 0;
  Press(UIManager::kHintButton);
  UntilAnswered();
  EXPECT_EQ(Popups(), std::vector<std::string>{"hintsPopup"});
  json screens = Screens();
  EXPECT_EQ(screens["hintsPopupSecondLine"], SolverHelper::VerdictText(*Hints()->lastVerdict()));
  EXPECT_EQ(screens["hintsPopupUndoCount"], 0);
  EXPECT_FALSE(engine::GameObject::Find("HintsPopupUndoBack"));
  Press("HintsPopupOk");
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 3);  // a refused hint spends nothing

  // With undos left the same verdict offers the two undos back, for one undo of the allowance.
  ui()->UndoActionCount = 7;
  ui()->UpdateUndoAnim();
  Press(UIManager::kHintButton);
  UntilAnswered();
  screens = Screens();
  EXPECT_EQ(screens["hintsPopupUndoCount"], 2);
  EXPECT_EQ(screens["hintsPopupSecondLine"],
            "This position can no longer be won. Go back to the last one that can? Undos: 2");
  Press("HintsPopupUndoBack");
  EXPECT_TRUE(Popups().empty());
  for (int k = 0; k < 300 && Hints()->phase() != SolverHelper::Phase::Idle; ++k) Frames(1);
  Settle();
  EXPECT_EQ(History().size(), 2u);
  EXPECT_EQ(ui()->UndoActionCount, 6);
  EXPECT_EQ(Screens()["hud"]["undo"], "6");
  // From there the hint is the way to win.
  Press(UIManager::kHintButton);
  UntilAnswered();
  EXPECT_TRUE(Screens()["hintArrows"]["shown"].get<bool>());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 2);
}

TEST_F(PlayWiringTest, TheFirstLevelsTutorialSpeaksThroughTheHelperLineUntilTheWinScreen) {
  Open(0, 1);  // the real first level: [[9],[9,9,9]], the black ball onto the other three
  json screens = Screens();
  EXPECT_EQ(screens["tutorial"]["running"], true);
  EXPECT_EQ(screens["tutorial"]["step"], 0);
  EXPECT_EQ(screens["tutorial"]["expectedTube"], 0);
  EXPECT_EQ(screens["tutorialHelper"]["shown"], true);
  EXPECT_EQ(screens["tutorialHelper"]["text"], Map(UIManager::TutBallSelected));
  EXPECT_EQ(screens["tutorialHelper"]["text"], "Tap a tube to select the balls");
  EXPECT_EQ(screens["tutorialHelper"]["image"], true);

  // The other tube takes no tap; the expected one moves the script on.
  Tap(1);
  EXPECT_EQ(Screens()["tutorial"]["step"], 0);
  EXPECT_TRUE(History().empty());
  Tap(0);
  screens = Screens();
  EXPECT_EQ(screens["tutorial"]["step"], 1);
  EXPECT_EQ(screens["tutorial"]["expectedTube"], 1);
  EXPECT_EQ(screens["tutorialHelper"]["text"], "Tap another tube to move them");

  Tap(1);
  screens = Screens();
  EXPECT_EQ(screens["tutorial"]["running"], false);
  EXPECT_EQ(screens["tutorialHelper"]["shown"], false);
  ASSERT_TRUE(gm()->levelCompleted);
  Seconds(2.2);
  EXPECT_EQ(ui()->ScreenShown(), "win");
  UntilWinButtons();
  Press(WinScreenStart::kNextLevelButtonName);
  Seconds(0.2);
  // Level 2 has its own script, shown from its first step.
  screens = Screens();
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_EQ(screens["hud"]["level"], "2");
  EXPECT_EQ(screens["tutorial"]["running"], true);
  EXPECT_EQ(screens["tutorial"]["step"], 0);
  EXPECT_EQ(screens["tutorialHelper"]["text"], "Tap a tube to select the balls");
}

TEST_F(PlayWiringTest, ARealWinOpensTheWinScreenWithItsStarsAndItsButtonsLoadTheLevels) {
  UseBoard(kOnePourFromWin);
  Open(0, 12);
  Seconds(9.3);  // the player looks for a while
  Pour(3, 2);
  ASSERT_TRUE(gm()->levelCompleted);
  EXPECT_TRUE(ui()->inGameButtonsDisabled);
  Seconds(2.2);
  ASSERT_EQ(ui()->ScreenShown(), "win");
  // The highest level reached is reported with its play time rounded to whole seconds: about 12.3 s
  // from the set-up to the win screen.
  std::vector<json> completes;
  for (const auto& e : Double<ScriptedProductAnalytics>().events())
    if (e.kind == "LevelComplete") completes.push_back(e.params);
  ASSERT_EQ(completes.size(), 1u);
  EXPECT_TRUE(completes[0]["playTime"].is_number_integer());
  EXPECT_EQ(completes[0]["playTime"], 12);
  // The board under the win screen is cleared; the next one comes with the next-level button.
  EXPECT_EQ(TubeCount(), 0);
  EXPECT_EQ(Win()->title->text(), "Level 12 complete");
  UntilWinButtons();
  // Every goal was met for the first time: each row shows its star new.
  for (int goal = 0; goal < 3; ++goal) EXPECT_TRUE(StarsManager::newStars[size_t(goal)]) << goal;
  for (int goal = 0; goal < 3; ++goal) EXPECT_FALSE(StarsManager::oldStars[size_t(goal)]) << goal;
  for (int goal = 0; goal < 3; ++goal) EXPECT_EQ(Win()->goals[size_t(goal)]->phase(), "finished") << goal;

  // Play again: the level won is built again and the buttons work.
  Press(WinScreenStart::kPlayAgainButtonName);
  Seconds(0.2);
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_FALSE(ui()->inGameButtonsDisabled);
  EXPECT_EQ(Screens()["hud"]["level"], "12");
  EXPECT_EQ(TubeCount(), 5);

  // A replay with every star held: the stars are the old ones; next goes on to level 13.
  Pour(3, 2);
  Seconds(2.2);
  ASSERT_EQ(ui()->ScreenShown(), "win");
  for (int goal = 0; goal < 3; ++goal) EXPECT_TRUE(StarsManager::oldStars[size_t(goal)]) << goal;
  UntilWinButtons();
  Press(WinScreenStart::kNextLevelButtonName);
  Seconds(0.2);
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_EQ(Screens()["hud"]["level"], "13");
  EXPECT_EQ(TubeCount(), 5);

  // Level 13 is the highest now: about 12.7 s are reported as 13.
  Seconds(9.7);
  Pour(3, 2);
  Seconds(2.2);
  ASSERT_EQ(ui()->ScreenShown(), "win");
  completes.clear();
  for (const auto& e : Double<ScriptedProductAnalytics>().events())
    if (e.kind == "LevelComplete") completes.push_back(e.params);
  ASSERT_EQ(completes.size(), 2u);
  EXPECT_EQ(completes[1]["playTime"], 13);
}

TEST_F(PlayWiringTest, TheRatePromptShowsOverTheWinScreenAndUnderTheDialogsAndAds) {
  Open(0, 1);
  const engine::GameObject* win = ui()->WinScreen.get();
  const engine::GameObject* rate = ui()->ratePopup.get();
  ASSERT_TRUE(win && rate);
  EXPECT_EQ(DrawnOrder(win), WinScreenStart::kSortingOrder);
  EXPECT_GT(DrawnOrder(rate), DrawnOrder(win));
  EXPECT_GT(DrawnOrder(rate), GemsAnimation::kSortingOrder);
  EXPECT_LT(DrawnOrder(rate), CustomGdpr::kSortingOrder);
  EXPECT_LT(DrawnOrder(rate), HouseAdsOverlay::kSortingOrder);
  // A prompt built on its own canvas is drawn there as well.
  EXPECT_GT(RateUs::kSortingOrder, WinScreenStart::kSortingOrder);
  EXPECT_LT(RateUs::kSortingOrder, CustomGdpr::kSortingOrder);
}

TEST_F(PlayWiringTest, KeysPressWhatATapWouldReachAndNothingElse) {
  UseBoard(kOnePourFromWin);
  Open(0, 12);
  using engine::KeyCode;

  // H asks for a hint, as the button does.
  Key(KeyCode::H);
  UntilAnswered();
  EXPECT_EQ(LastKeyPress(), UIManager::kHintButton);
  EXPECT_TRUE(Screens()["hintArrows"]["shown"].get<bool>());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 2);

  // A move puts a life at stake: Escape asks before going back to the menu.
  Pour(3, 4);  // the lone 5 onto the empty tube, away from the win
  ASSERT_EQ(History().size(), 1u);
  Key(KeyCode::Escape);
  EXPECT_EQ(Popups(), std::vector<std::string>{"backToMenuPopup"});
  // Under a popup the game's keys reach nothing.
  Key(KeyCode::R);
  Key(KeyCode::Z, true);
  Key(KeyCode::H);
  EXPECT_EQ(LastKeyPress(), "");
  EXPECT_EQ(Popups(), std::vector<std::string>{"backToMenuPopup"});
  EXPECT_EQ(History().size(), 1u);
  // Escape closes the popup on top, and the game goes on.
  Key(KeyCode::Escape);
  EXPECT_EQ(LastKeyPress(), "BackToMenuPopupClose");
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_TRUE(InputManager::instance->_isActive);

  // R opens the restart popup; Escape closes it.
  Key(KeyCode::R);
  EXPECT_EQ(Popups(), std::vector<std::string>{"restartPopup"});
  Key(KeyCode::Escape);
  EXPECT_TRUE(Popups().empty());

  // Ctrl+Z undoes, Z alone does nothing.
  Key(KeyCode::Z);
  EXPECT_EQ(History().size(), 1u);
  Key(KeyCode::Z, true);
  Settle();
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(ui()->UndoActionCount, 6);

  // In the two seconds after the win the buttons are refused, and so are the keys.
  Pour(3, 2);
  ASSERT_TRUE(gm()->levelCompleted);
  for (KeyCode key : {KeyCode::R, KeyCode::H, KeyCode::Escape}) Key(key);
  Key(KeyCode::Z, true);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 2);
  // Over the win screen no key reaches the game's buttons.
  Seconds(2.2);
  ASSERT_EQ(ui()->ScreenShown(), "win");
  Key(KeyCode::Escape);
  Key(KeyCode::R);
  EXPECT_EQ(ui()->ScreenShown(), "win");
  EXPECT_TRUE(Popups().empty());
  UntilWinButtons();
  Press(WinScreenStart::kNextLevelButtonName);
  Seconds(0.2);

  // On the start screen Escape has nothing to close; on the levels page it closes the page.
  ui()->OnBackToStartScreen();
  Frames(1);
  ASSERT_EQ(ui()->ScreenShown(), "start");
  Key(KeyCode::Escape);
  EXPECT_EQ(ui()->ScreenShown(), "start");
  ui()->LevelsPageButton();
  Frames(1);
  ASSERT_EQ(ui()->ScreenShown(), "levels");
  Key(KeyCode::Escape);
  EXPECT_EQ(LastKeyPress(), UIManager::kLevelsCloseButton);
  EXPECT_EQ(ui()->ScreenShown(), "start");
}

}  // namespace
