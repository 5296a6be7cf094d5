#pragma once
// Where the parts of a level meet the game screen: the hint worker, the tutorial, the win screen, the
// lost-star panel and the gem flight. Each of them names no screen and tells what it needs through
// its own events and hooks; the scene builds them here and connects them to UIManager in one place.
//
//   UIManager::hintButtonPressed        -> SolverHelper::ActivateMoveHelper
//   SolverHelper::openExtraHintsPopup   -> UIManager::OnOpenExtraHintsPopup
//   SolverHelper::showHintArrows        -> UIManager::UpdateHintMovesArrowsUI
//   SolverHelper::hintsCountChanged     -> UIManager::UpdateHintsCountUI
//   SolverHelper::openHintsPopup        -> UIManager::OnOpenHintsPopup, its second line the verdict
//                                          (SolverHelper::VerdictText) and, for a lost position with
//                                          a way back and an undo left, the offer -> UndoToWinnable
//   SolverHelper::rewindStarted         -> one undo of UIManager::UndoActionCount (as the undo button)
//   SolverHelper::disableInGameTut      -> UIManager::DisableInGameTut
//   SolverHelper::isHintActive          <- UIManager::IsHintActive
//   SolverHelper::checkIfHintTutorial / onFinishHintTutorial <- TutorialManager
//   TutorialManager::helperTutActive    -> UIManager::OnHelperTutActive
//   TutorialManager::helperHintTutActive-> UIManager::OnHelperHintTutActive
//   TutorialManager::inGameTutDisabled  -> UIManager::DisableInGameTut
//   TutorialManager::hintButton         <- UIManager::GetHintObject
//   WinScreenStart (UIManager::WinScreen): rateDue -> OnOpenRatePopup; closed -> the game buttons work
//                                          again; nextLevelPressed -> LoadNextLevelAction;
//                                          playAgainPressed -> RestartFiishedLevelAction
//   LoseStars (UIManager::loseStars)    <- StarsManager::LoseStar (the panel listens itself; the game
//                                          screen's loseStarHook stays empty, so a star is shown once)
//   GemsAnimation targets               <- the HUD's gem counter and the start screen's
//   GameKeys                            the desktop's keys, pressing the screens' buttons
class AutoPlayer;
class GemsAnimation;
class LoseStars;
class SolverHelper;
class TutorialManager;
class UIManager;
class WinScreenStart;

class PlayWiring {
 public:
  // Hint answers on the frame after the press (the frame waits for the search): a scripted run is the
  // same run every time. The headless program and the tests keep it; a window turns it off so its
  // frames stay smooth.
  static inline bool answersOnNextFrame = true;

  struct Parts {
    SolverHelper* hints = nullptr;
    TutorialManager* tutorial = nullptr;
    WinScreenStart* winScreen = nullptr;
    LoseStars* loseStars = nullptr;
    GemsAnimation* gems = nullptr;
  };

  // Builds the level's parts and connects them to `ui` and to the scene's board and stars manager.
  // Call once the game screen, the progress managers and the board are built, before the first frame.
  static Parts Build(UIManager& ui);

  // The autoplay through the real game: it taps the tutorial's tube while a script runs, presses the
  // hint button the hint tutorial points at (after what whileBlocked did already), closes the rate
  // prompt and presses the win screen's next-level button.
  static void GuideAutoPlayer(AutoPlayer& player);
};
