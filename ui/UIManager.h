#pragma once
// The game screen controller: everything on screen that is not the board. It owns the start screen,
// the levels page (an empty page with its close button; the levels map is placed inside it), the
// head-up display of a level (level number, moves, gems, lives with their timer, hints, undos), the
// sound and music toggles, the language selector, the camera framing, the tutorial helper line, the
// hint arrows over the board, and the popups the game screen opens (restart, back to menu, undo,
// hints, lives, extra tube, no video, rate) with the rewarded videos behind them.
//
// The board never calls it: the scene wires the board's events to the listener methods below
// (scenes/BoardWiring). The win screen, the lost-star panel, the shop and the levels map are other
// components; their references are set by the scene and every operation works without them.
//
// Build() makes the whole tree: the UIManager object and one root canvas per layer (HUD 10, helper
// line 11, start screen 12, levels page 22, popups 30). Every button has a unique object name (the
// k...Button constants), so automation presses them by name. The "screens" section of the state dump
// says what is shown, every HUD text, the buttons with their screen rectangles, the arrows and the
// counters.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/StringTable.h"
#include "engine/Vector2.h"
#include "puzzle/Move.h"
#include "services/RewardType.h"

namespace engine {
class Animator;
class Button;
class Dropdown;
class GameObject;
class Image;
class ParticleSystem;
class RectTransform;
class Sprite;
class Text;
class Transform;
}  // namespace engine

class UIManager : public engine::ComponentT<UIManager> {
 public:
  static inline engine::InstanceSlot<UIManager> Instance;

  // Entries of the "Map" table for the tutorial helper line, and the hint tutorial's fixed line.
  static constexpr const char* TutBallSelected = "SelectBalls";
  static constexpr const char* TutBallMove = "MoveBalls";
  static constexpr const char* TutHint = "Click to know the next move";
  // The hidden cheat's sequence.
  static constexpr const char* password = "LLRLLRLL";
  static constexpr size_t kCheatLength = 8;
  // The product-analytics level name of a level left for the menu: "level " + N + " quit".
  static std::string QuitLevelName(int level);

  // Canvas sorting orders.
  static constexpr int kHudOrder = 10;
  static constexpr int kTutorialOrder = 11;
  static constexpr int kStartScreenOrder = 12;
  static constexpr int kLevelsPageOrder = 22;
  static constexpr int kPopupsOrder = 30;
  // World sorting order of the hint arrows: over the balls and a ball in flight.
  static constexpr int kHintArrowOrder = 8;

  // Object names (buttons are pressed by these).
  static constexpr const char* kName = "UIManager";
  static constexpr const char* kHudName = "GameHUD";
  static constexpr const char* kStartScreenName = "StartScreen";
  static constexpr const char* kLevelsPageName = "LevelsPage";
  static constexpr const char* kTutorialName = "TutorialHelper";
  static constexpr const char* kPopupsName = "GamePopups";
  static constexpr const char* kPlayButton = "StartPlayButton";
  static constexpr const char* kLevelsButton = "StartLevelsButton";
  static constexpr const char* kShopButton = "StartShopButton";
  static constexpr const char* kSoundButton = "StartSoundButton";
  static constexpr const char* kMusicButton = "StartMusicButton";
  static constexpr const char* kLanguageDropdown = "StartLanguage";
  static constexpr const char* kHomeButton = "HudHomeButton";
  static constexpr const char* kPauseButton = "HudPauseButton";
  static constexpr const char* kRestartButton = "HudRestartButton";
  static constexpr const char* kUndoButton = "HudUndoButton";
  static constexpr const char* kHintButton = "HudHintButton";
  static constexpr const char* kLevelsCloseButton = "LevelsPageClose";
  static constexpr const char* kCheatLeft = "CheatLeft";
  static constexpr const char* kCheatRight = "CheatRight";

  // ---- fields (scene references; Build sets the ones this tree holds) ---------------------------
  // The lost-star panel (a LoseStars component): set by the scene; the stars logic reaches it
  // through loseStarHook below.
  engine::Ref<engine::Component> loseStars;
  engine::Ref<engine::GameObject> StartScreen;
  // The win screen's object: set by the scene. Without one, a win goes on to the next level at once.
  engine::Ref<engine::GameObject> WinScreen;
  engine::Ref<engine::Text> CurrentLevelTxt;
  engine::Ref<engine::Text> TutorialHelperTxt;
  engine::Ref<engine::Image> TutorialHelperImage;
  std::shared_ptr<const engine::Sprite> SoundsOnSprite, SoundsOffSprite;
  engine::Ref<engine::Image> SoundsBtnSprite;
  std::shared_ptr<const engine::Sprite> MusicOnSprite, MusicOffSprite;
  engine::Ref<engine::Image> MusicBtnSprite;
  engine::Ref<engine::GameObject> LevelsPageContainer;
  engine::Ref<engine::Text> StartScreenLivesTxt;
  engine::Ref<engine::Text> LivesTimer;
  engine::Ref<engine::GameObject> livesTimerFull;
  engine::Ref<engine::Text> UndoCountTxt;
  engine::Ref<engine::GameObject> GetMoreLivePopup, extraTubePopup, backToMenuPopup, restartPopup, undoPopup,
      hintsPopup, extraHintsPopup;
  engine::Ref<engine::GameObject> hintButton;
  engine::Ref<engine::Text> hintsCountTxt;
  // The rate prompt (a RateUs panel).
  engine::Ref<engine::GameObject> ratePopup;
  engine::Ref<engine::ParticleSystem> LoseLiveParticle;
  engine::Ref<engine::GameObject> NoInternetPopup;
  std::vector<engine::Ref<engine::GameObject>> LivesUI;
  engine::Ref<engine::Animator> GainLiveAnim;
  // The game background; scaled by the camera framing when set. The scene leaves it empty because the
  // skins' AssetsManager keeps the background over the whole view on every frame.
  engine::Ref<engine::GameObject> backgroundSprite;
  engine::Ref<engine::Text> currentLvlMovesTxt;
  engine::Ref<engine::Text> livesCountTxt;
  engine::Ref<engine::Dropdown> languageDropDown;
  engine::Ref<engine::Text> ingameGemsTxt, menuGemsTxt;
  // The shop's object (ShopHandler): set by the scene.
  engine::Ref<engine::GameObject> shop;
  engine::Ref<engine::GameObject> hintUp, hintDown;
  bool inGameButtonsDisabled = false;
  engine::Event<> ScrollChanged;
  engine::StringTable localizationTable;
  int32_t UndoActionCount = 7;
  std::string chaetInput;

  // ---- what this controller adds for the scene and the other components -------------------------
  // Where the levels map goes inside the levels page (the page's body, under its title bar).
  engine::Ref<engine::RectTransform> levelsMapHolder;
  // The no-hint popup's second line and its optional undo offer: the hint logic fills these before
  // OnOpenHintsPopup. With hintsPopupUndoCount > 0 and an action, the popup shows the button
  // "HintsUndoBack" ({0} = the count); pressing it closes the popup and runs the action.
  std::string hintsPopupSecondLine;
  int hintsPopupUndoCount = 0;
  std::function<void()> hintsPopupUndoAction;
  // The hint button was pressed (the hint component listens).
  engine::Event<> hintButtonPressed;
  // A menu screen was shown or hidden (the menu decoration's MenuParticle.Refresh listens).
  engine::Event<> menuParticleRefresh;
  // The player chose another language (index of LanguagesMapping): localised labels of other
  // components refresh themselves.
  engine::Event<int> languageChanged;
  // The lost-star panel (LoseStars::LoseStarAction or similar), set by the scene; called by
  // LoseStar below with the stars held so far and the number (1-3) of the star being lost.
  std::function<void(const std::array<bool, 3>& stars, int starIndex)> loseStarHook;

  // Builds the controller and its screens (start screen shown, everything else hidden), under the
  // scene root. Call once per scene.
  static UIManager* Build();

  // ---- screen and level flow -------------------------------------------------------------------
  void StartButtonAction();
  void LoadCurrentLevel(bool showInertial);
  void LoadNextLevelAction();
  void RestartFiishedLevelAction();
  void GameRestartAction();
  void OnBackToStartScreen();
  void GamePauseAction();
  void LevelsPageButton();
  void DisableLevelsPageButton();
  void LevelsPageStatus(bool status);
  void DisableLevelsPage();
  void OpenShop();
  // The start screen's gem and lives counters, hidden while the shop is over it.
  void ShowStartCounters(bool shown);
  void OnScrollLevels();
  void SoundsButton();
  void MusicButton();
  void SoundsAction(bool status);
  void MusicAction(bool status);
  void DropdownValueChanged(int value);

  // ---- calls from the board, lives, gems, hints, tutorial, stars -------------------------------
  // A level is being set up, whoever asked for it: the game screen comes to the front (the start
  // screen, the levels page and the win screen go, the HUD shows).
  void ShowGameScreen();
  void UpdateCurrentLevelTxt();
  void ResetUndoCount(bool newGame);
  void HintsArrowsUIStatus(bool status);
  void OnEndLevel();
  void OnWinLevel();
  void EnableCompleteLevelLiveAnim();
  void UpdateLivesCount();
  void UpdateLivesTimer(const std::string& timerFormated);
  void PlayLoseLiveParticle();
  void UpdateGemsUI();
  void UpdateHintMovesArrowsUI(const Move& move);
  void UpdateHintsCountUI();
  bool IsHintActive() const;
  void DisableInGameTut();
  void OnHelperTutActive(bool shouldSelectBall, std::shared_ptr<const engine::Sprite> ballSprite);
  void OnHelperHintTutActive();
  engine::Transform* GetHintObject() const;
  void UpdateCurrentLvlMoves(const std::string& moves);
  // The stars logic loses a star: handed to the lost-star panel (loseStarHook) when there is one.
  void LoseStar(const std::array<bool, 3>& stars, int starIndex);

  // ---- popups --------------------------------------------------------------------------------------
  void OnEnableLivesPopup();
  void OnCloseLivesPopup();
  void OnClickGetMoreLivesPopup();
  void OnOpenExtraTubePopup();
  void OnCloseExtraTubePopup();
  void OnClickAddTube();
  void OnOpenBacktoMenuPopup();
  void OnCloseBacktoMenuPopup();
  void OnOpenRestartPopup();
  void OnCloseRestartPopup();
  void OnOpenUndoPopup();
  void OnCloseUndoPopup();
  void OnClickGetMoreUndo();
  void OnOpenHintsPopup();
  void OnCloseHintsPopup();
  void OnOpenExtraHintsPopup();
  void OnCloseExtraHintsPopup();
  void OnClickGetMoreHintsPopup();
  void OnOpenNoInternet();
  void OnCloseNoInternet();
  void OnOpenRatePopup();

  // ---- undo, rewards, cheat ------------------------------------------------------------------------
  void UndoBehaviour();
  void UpdateUndoAnim();
  void RequestRewardVideo(RewardType rewardType);
  void GetVideoReward();
  void LogRewardedAnalytics(RewardType rewardType);
  void GetOneMoreLive();
  void ResetLivesCount();
  void Cheat(const std::string& value);

  // ---- camera --------------------------------------------------------------------------------------
  // The main camera's orthographic half-height for a screen of this many pixels: from 6.3 on a 16:9
  // portrait screen, growing with taller screens, clamped to [6, 7.3].
  static float CameraSizeFor(float screenWidth, float screenHeight);
  void SetCameraSize();

  // Script command "popup NAME": opens one of the game screen's popups now, as its moment would
  // (lives, extratube, backtomenu, restart, undo, hints, extrahints, novideo, rate), to try it or
  // take its picture. "popup close" closes every one.
  static void RegisterScriptCommands();
  static const std::vector<std::string>& PopupNames();

  // Whether the screen shown is the start screen, the levels page or the game.
  std::string ScreenShown() const;
  // The "screens" section of the state dump.
  nlohmann::json DumpState() const;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "UIManager"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  engine::Routine LoadLevelFirstOpen();
  // Shows the hint button when the level or the hint tutorial allows it (it only ever shows it).
  void ApplyHintButtonRule();
  void InputStatus(bool status) const;
  // Whether a tube is locked by the tutorial or still moving balls.
  bool BoardBusy() const;
  void PlayClick() const;
  void RefreshLocalizedTexts();
  void RefreshPlayLevelTxt();
  std::string Tr(const std::string& key) const;
  std::string Tr(const std::string& key, const std::vector<std::string>& args) const;
  void FillHintsPopup();
  void RefreshPauseFace();

  // Labels whose text is a "Map" entry, refreshed when the language changes.
  struct LocalizedLabel {
    engine::Ref<engine::Text> label;
    std::string key;
  };
  std::vector<LocalizedLabel> localized_;
  // The buttons the dump lists with their rectangles, by name.
  std::vector<engine::Ref<engine::Button>> buttons_;
  engine::Ref<engine::Text> playLevelTxt_;
  engine::Ref<engine::Text> hintsPopupSecondTxt_;
  engine::Ref<engine::GameObject> hintsPopupUndoButton_;
  engine::Ref<engine::Text> hintsPopupUndoCaption_;
  engine::Ref<engine::Image> pauseIcon_;
  std::shared_ptr<const engine::Sprite> pauseFace_, playFace_;
  engine::Ref<engine::GameObject> pausedBanner_;
  engine::Ref<engine::GameObject> hud_;
  engine::Ref<engine::GameObject> tutorialCanvas_;
  engine::Ref<engine::GameObject> tutorialLine_;
  engine::Ref<engine::GameObject> popupsCanvas_;
  engine::Ref<engine::GameObject> popupShade_;
  engine::Ref<engine::Component> privacyButton_;
  engine::Vector2 framedFor_{-1, -1};
  bool firstLevelLoaded_ = false;
  // The "Map" entry the helper line shows; empty for the hint tutorial's fixed line or none.
  std::string helperKey_;
  // The tubes the hint arrows point at, -1 while hidden.
  int hintFrom_ = -1, hintTo_ = -1;
};
