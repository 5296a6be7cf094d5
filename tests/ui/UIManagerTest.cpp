// The game screen on the real scene with scripted services: the start screen until the app services
// answer, the play and restart buttons with and without lives, the confirmations before and after the
// first move, the undo allowance, the win blocking the game buttons, the lives display, the analytics
// of leaving a level, the sound toggles, the rewards, the cheat, the camera framing and the dump.
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/InputManager.h"
#include "board/TubeObjDynamicHeight.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Localization.h"
#include "engine/StateDump.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/ScriptedAdMediation.h"
#include "platform/ScriptedAppServices.h"
#include "platform/ScriptedProductAnalytics.h"
#include "progress/LivesManager.h"
#include "progress/SoundManager.h"
#include "services/MaxManager.h"
#include "ui/WinScreenStart.h"
#include "tests/services/ServicesSceneFixture.h"

using nlohmann::json;

namespace {

// Capacity-4 boards: one that takes many pours without being won, one a single pour from the win.
const std::string kOpenBoard = "[[1,1,2,2],[2,2,1,1],[],[]]";
const std::string kOnePourFromWin = "[[1,1,1,1],[2,2,2,2],[5,5,5],[5],[]]";

class UIManagerTest : public ServicesSceneFixture {
 protected:
  void TearDown() override {
    ServicesSceneFixture::TearDown();
    engine::Localization::SetSelectedLocale("en");
  }
  UIManager* ui() const { return UIManager::Instance.get(); }

  // Every level of the first path is `line`.
  void UseBoard(const std::string& line, int count = 20) {
    UseLevels("Levels", std::vector<std::string>(size_t(count), line));
  }
  void Press(const std::string& name) {
    EXPECT_TRUE(engine::EventSystem::PressByName(name)) << name;
    Frames(1);
  }
  void Pour(int from, int to) {
    Tap(from);
    Tap(to);
  }
  // Lives now: the refill time set so that `lives` are left.
  static void SetLives(int lives) {
    GameSettings::TimeToGetMaxLives(LivesManager::GetTimeNow() + (GameSettings::MaxLivesCount - lives) * 600);
    if (LivesManager* manager = LivesManager::instance.get()) manager->UpdateLivesUI();
  }
  json Screens() const { return engine::StateDump::Build()["screens"]; }
  static bool Showing(const json& screens, const std::string& popup) {
    for (const json& p : screens["popups"])
      if (p == popup) return true;
    return false;
  }
  static json ButtonIn(const json& screens, const std::string& name) {
    for (const json& b : screens["buttons"])
      if (b["name"] == name) return b;
    return nullptr;
  }
};

TEST(UIManagerFraming, CameraSizeFollowsTheScreensShape) {
  struct Case {
    float w, h, size;
  };
  for (const Case& c : {Case{1080, 1920, 6.2994f}, Case{540, 960, 6.2994f}, Case{1536, 2048, 6.0f},
                        Case{1080, 2340, 7.3f}, Case{1080, 2160, 6.8736f}})
    EXPECT_NEAR(UIManager::CameraSizeFor(c.w, c.h), c.size, 0.001f) << c.w << "x" << c.h;
}

TEST_F(UIManagerTest, WithoutTheAppServicesTheStartScreenStaysAndPlayStillWorks) {
  Use(PlatformServices::Scripted());
  Double<ScriptedAppServices>().script.dependencyUpdates = -1;
  UseBoard(kOpenBoard);
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(4);
  GameSettings::CurrentLevel(4);
  BuildScene();
  Seconds(3);
  ASSERT_NE(ui(), nullptr);
  EXPECT_EQ(ui()->ScreenShown(), "start");
  EXPECT_EQ(TubeCount(), 0);
  EXPECT_EQ(Screens()["hud"]["playLevel"], "Level 4");

  // The player does not have to wait: play builds the highest level reached.
  Press(UIManager::kPlayButton);
  Seconds(0.2);
  EXPECT_EQ(ui()->ScreenShown(), "game");
  ASSERT_EQ(TubeCount(), 4);
  Pour(0, 2);
  // The services answering late do not build the level again over the move made.
  EXPECT_TRUE(Double<ScriptedAppServices>().AnswerDependencies());
  Seconds(0.5);
  EXPECT_EQ(gm()->MovingSteps, 1);
  EXPECT_EQ(History().size(), 1u);
}

TEST_F(UIManagerTest, TheFirstLevelOpensOnceTheServicesAnswerAndBackGoesToTheStartScreen) {
  UseBoard(kOpenBoard);
  Open(0, 3);
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_EQ(TubeCount(), 4);
  json screens = Screens();
  EXPECT_EQ(screens["hud"]["level"], "3");
  EXPECT_EQ(screens["hud"]["moves"], "0 / " + std::to_string(StarsManager::maxLevelSteps));
  EXPECT_EQ(screens["UndoActionCount"], 7);

  // A real click on the home button's rectangle, as the dump gives it.
  const json home = ButtonIn(screens, UIManager::kHomeButton);
  ASSERT_TRUE(home["active"].get<bool>());
  const float x = home["rect"][0].get<float>() + home["rect"][2].get<float>() / 2;
  const float y = home["rect"][1].get<float>() + home["rect"][3].get<float>() / 2;
  engine::Input::InjectTouch(3, engine::TouchPhase::Began, {x, y});
  Frames(1);
  engine::Input::InjectTouch(3, engine::TouchPhase::Ended, {x, y});
  Frames(2);
  // No move yet: straight back, the board cleared.
  EXPECT_EQ(ui()->ScreenShown(), "start");
  EXPECT_EQ(TubeCount(), 0);
  EXPECT_FALSE(ButtonIn(Screens(), UIManager::kHomeButton)["active"].get<bool>());
}

TEST_F(UIManagerTest, WithNoLivesPlayAndRestartOpenTheLivesPopupButTheWinScreensButtonsStillLoad) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  Pour(0, 2);
  SetLives(0);

  // Restart after a move asks first; confirmed without lives, it offers lives instead.
  ui()->OnOpenRestartPopup();
  EXPECT_TRUE(Showing(Screens(), "restartPopup"));
  Press("RestartPopupConfirm");
  json screens = Screens();
  EXPECT_FALSE(Showing(screens, "restartPopup"));
  EXPECT_TRUE(Showing(screens, "GetMoreLivePopup"));
  EXPECT_EQ(gm()->MovingSteps, 1);  // nothing was rebuilt
  Press("LivesPopupClose");

  ui()->OnBackToStartScreen();
  ASSERT_EQ(ui()->ScreenShown(), "start");
  Press(UIManager::kPlayButton);
  EXPECT_TRUE(Showing(Screens(), "GetMoreLivePopup"));
  EXPECT_EQ(ui()->ScreenShown(), "start");
  EXPECT_EQ(TubeCount(), 0);
  Press("LivesPopupClose");

  // The win screen's buttons load without asking for a life.
  GameSettings::CurrentLevel(12);
  ui()->LoadNextLevelAction();
  Seconds(0.2);
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_EQ(TubeCount(), 4);
  ui()->RestartFiishedLevelAction();
  Seconds(0.2);
  EXPECT_EQ(GameSettings::CurrentLevel(), 11);
  EXPECT_EQ(TubeCount(), 4);
}

TEST_F(UIManagerTest, ConfirmationsAskOnlyOnceALifeIsAtStake) {
  struct Case {
    int level;
    bool move;
    const char* restartShows;  // "popup", "restart" (at once) or "nothing"
    const char* backShows;     // "popup" or "start"
  };
  for (const Case& c : {Case{12, false, "nothing", "start"}, Case{12, true, "popup", "popup"},
                        Case{5, false, "nothing", "start"}, Case{5, true, "restart", "start"}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << (c.move ? " after a move" : " before a move"));
    UseBoard(kOpenBoard);
    GameSettings::MaxLevel(c.level);
    GameSettings::CurrentLevel(c.level);
    if (!ui()) Open(0, c.level);
    ui()->LoadCurrentLevel(false);
    Seconds(0.2);
    if (c.move) Pour(0, 2);

    ui()->OnOpenRestartPopup();
    Frames(1);
    const std::string restart = c.restartShows;
    EXPECT_EQ(Showing(Screens(), "restartPopup"), restart == "popup");
    // Restarted at once: the board is set up again, the move gone.
    EXPECT_EQ(History().size(), restart == "restart" ? 0u : (c.move ? 1u : 0u));
    ui()->OnCloseRestartPopup();
    if (c.move && restart == "restart") Pour(0, 2);

    ui()->OnOpenBacktoMenuPopup();
    Frames(1);
    const std::string back = c.backShows;
    EXPECT_EQ(Showing(Screens(), "backToMenuPopup"), back == "popup");
    EXPECT_EQ(ui()->ScreenShown(), back == "start" ? "start" : "game");
    if (back == "popup") {
      // Input is off under the popup; confirming leaves and closes it.
      EXPECT_FALSE(InputManager::instance->_isActive);
      Press("BackToMenuPopupConfirm");
      EXPECT_EQ(ui()->ScreenShown(), "start");
      EXPECT_FALSE(Showing(Screens(), "backToMenuPopup"));
      EXPECT_TRUE(InputManager::instance->_isActive);
    }
  }
}

TEST_F(UIManagerTest, SevenUndosThenThePopupAndTheCountTurnsRedBeginnersUndoFreely) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  // The run of tube 0 goes to tube 2, then back and forth between the two empty tubes.
  Pour(0, 2);
  for (int i = 0; i < 8; ++i) Pour(i % 2 == 0 ? 2 : 3, i % 2 == 0 ? 3 : 2);
  ASSERT_EQ(History().size(), 9u);
  for (int i = 0; i < 7; ++i) {
    Press(UIManager::kUndoButton);
    Settle();
  }
  EXPECT_EQ(History().size(), 2u);
  json screens = Screens();
  EXPECT_EQ(screens["UndoActionCount"], 0);
  EXPECT_EQ(screens["hud"]["undo"], "0");
  EXPECT_EQ(screens["hud"]["undoColor"], json::array({1.0, 0.0, 0.0, 1.0}));
  Press(UIManager::kUndoButton);
  Settle();
  screens = Screens();
  EXPECT_TRUE(Showing(screens, "undoPopup"));
  EXPECT_EQ(History().size(), 2u);  // the eighth press took nothing back
  Press("UndoPopupClose");

  // A restart refills the allowance; the label is white again.
  ui()->GameRestartAction();
  Seconds(0.2);
  screens = Screens();
  EXPECT_EQ(screens["UndoActionCount"], 7);
  EXPECT_EQ(screens["hud"]["undoColor"], json::array({1.0, 1.0, 1.0, 1.0}));

  // Level 5 is a beginner's, past the tutorial's scripted levels: undos are not counted.
  GameSettings::CurrentLevel(5);
  ui()->LoadCurrentLevel(false);
  Seconds(0.2);
  Pour(0, 2);
  for (int i = 0; i < 8; ++i) Pour(i % 2 == 0 ? 2 : 3, i % 2 == 0 ? 3 : 2);
  for (int i = 0; i < 9; ++i) {
    Press(UIManager::kUndoButton);
    Settle();
  }
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(ui()->UndoActionCount, 7);
  EXPECT_FALSE(Showing(Screens(), "undoPopup"));
}

TEST_F(UIManagerTest, RestartAndBackAreDroppedWhileTubesMoveAndFromTheWinUntilTheNextLevel) {
  UseBoard(kOnePourFromWin);
  Open(0, 12);
  // A pour in flight: the request closes its popup and does nothing else.
  Run("tube 0");
  Run("tube 4");
  ui()->OnOpenRestartPopup();
  ui()->GameRestartAction();
  ui()->OnBackToStartScreen();
  json screens = Screens();
  EXPECT_FALSE(Showing(screens, "restartPopup"));
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_EQ(gm()->MovingSteps, 1);
  Settle();
  Pour(4, 0);  // back as it was

  // The winning pour: the game buttons are blocked through the celebration.
  Pour(3, 2);
  ASSERT_TRUE(gm()->levelCompleted);
  EXPECT_TRUE(ui()->inGameButtonsDisabled);
  ui()->GameRestartAction();
  ui()->OnBackToStartScreen();
  ui()->UndoBehaviour();
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_TRUE(gm()->levelCompleted);
  // The win screen comes after the win's two seconds; its next-level button builds the next level
  // and frees the game buttons.
  Seconds(2.2);
  EXPECT_EQ(ui()->ScreenShown(), "win");
  EXPECT_TRUE(ui()->inGameButtonsDisabled);
  ui()->GameRestartAction();
  EXPECT_EQ(ui()->ScreenShown(), "win");
  Seconds(3);  // its rows and buttons come one after the other
  Press(WinScreenStart::kNextLevelButtonName);
  Seconds(0.2);
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_FALSE(ui()->inGameButtonsDisabled);
  EXPECT_EQ(GameSettings::CurrentLevel(), 13);
  EXPECT_EQ(TubeCount(), 5);
  EXPECT_EQ(Screens()["hud"]["level"], "13");
}

TEST_F(UIManagerTest, LivesShowTheirEmptySlotsTheCountAndTheTimer) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  SetLives(3);
  json hud = Screens()["hud"];
  EXPECT_EQ(hud["lives"], "3/5");
  EXPECT_EQ(hud["startLives"], "3");
  EXPECT_EQ(hud["emptyLifeMarkers"], json::array({false, false, false, true, true}));
  EXPECT_FALSE(hud["livesFull"].get<bool>());
  EXPECT_EQ(hud["livesTimer"], "10:0");
  SetLives(5);
  hud = Screens()["hud"];
  EXPECT_TRUE(hud["livesFull"].get<bool>());
  EXPECT_TRUE(hud["livesTimer"].is_null());  // the timer label is off
}

TEST_F(UIManagerTest, LeavingTheHighestLevelIsReportedAndALowerOneIsNot) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  Pour(0, 2);
  ui()->OnBackToStartScreen();
  const auto& events = Double<ScriptedProductAnalytics>().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "LevelStart");
  EXPECT_EQ(events[0].levelName, "level 12 quit");
  EXPECT_EQ(events[0].levelIndex, 12);

  GameSettings::CurrentLevel(11);
  ui()->LoadCurrentLevel(false);
  Seconds(0.2);
  Pour(0, 2);
  ui()->OnBackToStartScreen();
  EXPECT_EQ(Double<ScriptedProductAnalytics>().events().size(), 1u);
}

TEST_F(UIManagerTest, ASoundToggleThatAlreadyMatchesChangesOnlyTheFace) {
  UseBoard(kOpenBoard);
  Open(0, 3);
  SoundManager* sound = SoundManager::instance.get();
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(GameSettings::Sounds());
  ui()->SoundsAction(true);
  EXPECT_TRUE(GameSettings::Sounds());
  EXPECT_FALSE(sound->isSoundEffectsMuted);
  EXPECT_EQ(ui()->SoundsBtnSprite->sprite, ui()->SoundsOnSprite);

  ui()->OnBackToStartScreen();
  Press(UIManager::kSoundButton);
  EXPECT_FALSE(GameSettings::Sounds());
  EXPECT_TRUE(sound->isSoundEffectsMuted);
  EXPECT_EQ(ui()->SoundsBtnSprite->sprite, ui()->SoundsOffSprite);
  ui()->MusicAction(false);
  EXPECT_TRUE(sound->isMusicMuted);
  ui()->MusicAction(false);
  EXPECT_TRUE(sound->isMusicMuted);
  EXPECT_FALSE(GameSettings::Music());
  EXPECT_EQ(ui()->MusicBtnSprite->sprite, ui()->MusicOffSprite);
}

TEST_F(UIManagerTest, RewardsGrantWhatWasWatchedForAndChallengeReportsThem) {
  UseBoard(kOpenBoard);
  Open(0, 8);
  MaxManager* ads = MaxManager::instance.get();
  ASSERT_NE(ads, nullptr);
  auto grant = [&](RewardType reward) {
    ads->lastReward = reward;
    ui()->GetVideoReward();
    Frames(1);
  };
  const auto& logged = Double<ScriptedAppServices>().events();
  auto loggedNamed = [&](const std::string& name) {
    int n = 0;
    for (const auto& e : logged)
      if (e.name == name) {
        ++n;
        EXPECT_EQ(e.params["level"], GameSettings::CurrentLevel());
      }
    return n;
  };

  // Hints: set to the full count even with hints left.
  GameSettings::CurrentHintsCount(2);
  grant(RewardType::hints);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), GameSettings::MaxHintsCount);
  EXPECT_EQ(Screens()["hud"]["hints"], std::to_string(GameSettings::MaxHintsCount));
  EXPECT_EQ(loggedNamed("c_challenge_hints_level8"), 1);

  // The extra tube: remembered for level 8 when nothing was, kept when something was.
  grant(RewardType::extratube);
  EXPECT_EQ(gm()->lastAddedTubeLevel, 8);
  EXPECT_TRUE(GameSettings::DidAddExtraTube());
  EXPECT_EQ(TubeCount(), 5);
  gm()->lastAddedTubeLevel = 5;
  grant(RewardType::extratube);
  EXPECT_EQ(gm()->lastAddedTubeLevel, 5);
  EXPECT_EQ(loggedNamed("c_challenge_extratube_level8"), 2);

  // Undos: refilled.
  ui()->UndoActionCount = 1;
  grant(RewardType::undo);
  EXPECT_EQ(ui()->UndoActionCount, 7);

  // A life (past the beginner levels, where lives count): given back, and the level in play
  // restarted with it.
  GameSettings::MaxLevel(12);
  GameSettings::CurrentLevel(12);
  ui()->LoadCurrentLevel(false);
  Seconds(0.2);
  Pour(0, 2);
  SetLives(0);
  grant(RewardType::restart);
  Seconds(0.2);
  EXPECT_EQ(LivesManager::instance->GetCurrentLiveCount(), 1);
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(loggedNamed("c_challenge_restart_level12"), 1);

  // Another path: granted, not reported.
  const size_t before = logged.size();
  GameSettings::MaxLevel(40);  // opens the second path
  GameSettings::SelectedPathIndex(1);
  grant(RewardType::hints);
  EXPECT_EQ(logged.size(), before);
}

TEST_F(UIManagerTest, NoVideoReadyShowsTheNoVideoPopupAndGrantsNothing) {
  Double<ScriptedAdMediation>().ScriptLoads(AdFormat::Rewarded, {{false, 204, 1}});
  UseBoard(kOpenBoard);
  Open(0, 12);
  ui()->OnOpenExtraTubePopup();
  EXPECT_FALSE(InputManager::instance->_isActive);
  Press("ExtraTubePopupWatch");
  json screens = Screens();
  EXPECT_FALSE(Showing(screens, "extraTubePopup"));
  EXPECT_TRUE(Showing(screens, "NoInternetPopup"));
  EXPECT_FALSE(InputManager::instance->_isActive);
  Press("NoVideoPopupOk");
  EXPECT_TRUE(Screens()["popups"].empty());
  EXPECT_TRUE(InputManager::instance->_isActive);
  EXPECT_EQ(TubeCount(), 4);
}

TEST_F(UIManagerTest, APressOnThePlaceholderOpensTheExtraTubeOffer) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  ASSERT_TRUE(gm()->maskedTube);
  const engine::BoxCollider2D* hit = gm()->maskedTube->HitArea();
  ASSERT_NE(hit, nullptr);
  const engine::Vector3 screen = engine::Camera::main()->WorldToScreenPoint(hit->bounds().center());
  engine::Input::InjectTouch(4, engine::TouchPhase::Began, {screen.x, screen.y});
  Frames(1);
  engine::Input::InjectTouch(4, engine::TouchPhase::Ended, {screen.x, screen.y});
  Frames(1);
  EXPECT_TRUE(Showing(Screens(), "extraTubePopup"));
  EXPECT_FALSE(InputManager::instance->_isActive);
}

TEST_F(UIManagerTest, TheCheatMatchesTheLastEightInputs) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  SetLives(1);
  // A ninth input shifts the window: "R" + the sequence without its last letter does not match...
  for (char c : std::string("RLLRLLRL")) ui()->Cheat(std::string(1, c));
  EXPECT_EQ(ui()->chaetInput, "RLLRLLRL");
  EXPECT_EQ(LivesManager::instance->GetCurrentLiveCount(), 1);
  // ...and one more "L" makes the last eight the sequence.
  ui()->Cheat("L");
  EXPECT_EQ(ui()->chaetInput, UIManager::password);
  EXPECT_EQ(LivesManager::instance->GetCurrentLiveCount(), 5);
  // The start screen's corners feed it.
  ui()->OnBackToStartScreen();
  Press(UIManager::kCheatRight);
  EXPECT_EQ(ui()->chaetInput, "LRLLRLLR");
}

TEST_F(UIManagerTest, HintArrowsTheHelperLineAndTheHintsPopupOffer) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  ui()->UpdateHintMovesArrowsUI(Move(1, 3));
  json screens = Screens();
  EXPECT_EQ(screens["hintArrows"], (json{{"shown", true}, {"from", 1}, {"to", 3}}));
  EXPECT_TRUE(ui()->IsHintActive());
  EXPECT_EQ(ui()->hintUp->transform()->position(), gm()->GetTubeSelectedBallPos(1));
  Run("tube 0");  // a tap hides them
  EXPECT_FALSE(ui()->IsHintActive());

  ui()->OnHelperTutActive(true, nullptr);
  EXPECT_EQ(Screens()["tutorialHelper"]["text"], "Tap a tube to select the balls");
  ui()->OnHelperHintTutActive();
  EXPECT_EQ(Screens()["tutorialHelper"], (json{{"shown", true}, {"text", UIManager::TutHint}, {"image", false}}));
  ui()->DisableInGameTut();
  EXPECT_FALSE(Screens()["tutorialHelper"]["shown"].get<bool>());

  int undone = 0;
  ui()->hintsPopupSecondLine = "Two moves back it can still be won";
  ui()->hintsPopupUndoCount = 2;
  ui()->hintsPopupUndoAction = [&undone] { ++undone; };
  ui()->OnOpenHintsPopup();
  Frames(1);
  EXPECT_TRUE(Showing(Screens(), "hintsPopup"));
  const json undoBack = ButtonIn(Screens(), "HintsPopupUndoBack");
  EXPECT_TRUE(undoBack["active"].get<bool>());
  Press("HintsPopupUndoBack");
  EXPECT_EQ(undone, 1);
  EXPECT_FALSE(Showing(Screens(), "hintsPopup"));
  // Without an offer the button stays away.
  ui()->hintsPopupUndoCount = 0;
  ui()->OnOpenHintsPopup();
  Frames(1);
  EXPECT_FALSE(ButtonIn(Screens(), "HintsPopupUndoBack")["active"].get<bool>());
}

}  // namespace

namespace {

TEST_F(UIManagerTest, TheLanguageSelectorSwitchesTheTableAndIsStored) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  ui()->OnBackToStartScreen();
  Press(UIManager::kLanguageDropdown);
  Press("Item 4: Deutsch");
  EXPECT_EQ(GameSettings::DeviceLanguageIndex(), 4);
  json screens = Screens();
  EXPECT_EQ(screens["language"], "de");
  const auto shown = engine::StateDump::Build()["ui"]["canvases"];
  bool found = false;
  for (const json& canvas : shown)
    for (const json& w : canvas["widgets"])
      if (w["name"] == "Label" && w.value("text", "") == "Spielen") found = true;
  EXPECT_TRUE(found) << "the play button speaks German";
  // Out of range values are held to the list.
  ui()->DropdownValueChanged(99);
  EXPECT_EQ(GameSettings::DeviceLanguageIndex(), 18);
  ui()->DropdownValueChanged(-3);
  EXPECT_EQ(GameSettings::DeviceLanguageIndex(), 0);
}

}  // namespace

namespace {

TEST_F(UIManagerTest, AWatchedVideoPaysThroughTheAdManagerAndAClosedOneGrantsNothing) {
  UseBoard(kOpenBoard);
  Open(0, 12);
  GameSettings::CurrentHintsCount(0);
  ui()->UpdateHintsCountUI();
  EXPECT_EQ(Screens()["hud"]["hintsColor"], json::array({1.0, 0.0, 0.0, 1.0}));
  auto& ads = Double<ScriptedAdMediation>();

  // Closed before its end: nothing, and the popup stays closed.
  ui()->OnOpenExtraHintsPopup();
  Press("ExtraHintsPopupWatch");
  ASSERT_EQ(ads.showingFormat(), AdFormat::Rewarded);
  EXPECT_TRUE(ads.FinishShow(false));
  Seconds(0.5);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 0);
  EXPECT_TRUE(Screens()["popups"].empty());

  // Watched to the end: the hints are full again.
  ui()->OnOpenExtraHintsPopup();
  Press("ExtraHintsPopupWatch");
  ASSERT_EQ(ads.showingFormat(), AdFormat::Rewarded);
  EXPECT_TRUE(ads.FinishShow(true));
  Seconds(0.5);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), GameSettings::MaxHintsCount);
  EXPECT_EQ(Screens()["hud"]["hintsColor"], json::array({1.0, 1.0, 1.0, 1.0}));
}

}  // namespace
