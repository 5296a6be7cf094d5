#pragma once
// Where the progress managers and the game screen hear the board. The board announces its moments and
// knows nothing of stars, lives or screens; progress sits below the board and cannot name its events,
// and the board sits below the screens. The scene connects them here, in one visible place.
class GameplayManager;
class UIManager;

class BoardWiring {
 public:
  // The stars and lives managers and the game screen of the scene follow this board's levels:
  //   levelStarting      -> StarsManager::OnStartLevel (a new attempt); UIManager::ShowGameScreen,
  //                         UpdateCurrentLevelTxt, ResetUndoCount, DisableLevelsPage,
  //                         HintsArrowsUIStatus(false)
  //   tubeTapped         -> UIManager::HintsArrowsUIStatus(false)
  //   pourStarted        -> StarsManager::OnPlayerMove, then on a level's first pour
  //                         LivesManager::OnFirstMove (a life, outside the beginner levels)
  //   tubeAdded          -> StarsManager::OnAddingTube (the first star is lost)
  //   levelWon           -> UIManager::OnEndLevel, StarsManager::OnFinishLevel, then LivesManager::OnGainLive
  //   levelAdvanced      -> UIManager::EnableCompleteLevelLiveAnim
  //   celebrationStarted -> UIManager::inGameButtonsDisabled = true
  //   winScreenDue       -> UIManager::OnWinLevel
  //   a press on the placeholder (InputManager::placeholderPressed) -> UIManager::OnOpenExtraTubePopup
  // On a win the stars are merged into storage, then the life is returned, both before the board
  // advances the level number. The managers are looked up when the moment comes, so a manager made
  // after the board (or made again) is heard too.
  static void Connect(GameplayManager& board);

  // The progress managers' display hooks go to the game screen: the lives count, timer, lost-life
  // sparkle and gain animation; the moves counter and the lost-star panel; the gem balance follows
  // GemsManager::changed (UIManager listens itself). Call after the managers and the screen are built.
  static void ConnectScreens(UIManager& ui);
};
