/*
 * Turns a board's events into calls on the stars, lives and screen managers, and points those
 * managers' display hooks at the screen. Control runs from the board through a listener to a
 * manager, and from there through a hook to the screen. The lambdas capture nothing and fetch
 * their target on each call, so a null instance just skips that one step.
 */
#include "scenes/BoardWiring.h"

#include "board/GameplayManager.h"
#include "board/InputManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "progress/LivesManager.h"
#include "progress/StarsManager.h"
#include "services/RemoteConfigSequence.h"
#include "ui/UIManager.h"

namespace {

// A manager of the scene being built: its instance once it has woken, else the component on the
// object of that name (the scene is built before anything wakes, so nothing is active to be found).
template <class T>
T* SceneManagerNamed(const char* name) {
  if (T* live = T::instance.get()) return live;
  // A name match without the component does not end the search, so a later object of the same name
  // can still supply it. Objects about to be destroyed are passed over, since hooks set on them
  // would be lost.
  for (const auto& go : engine::Engine::Current().objects())
    if (go && go->name == name && !go->destroyPending())
      if (T* found = go->GetComponent<T>()) return found;
  // On null ConnectScreens leaves that manager's hooks as they are and does not try again.
  return nullptr;
}

}  // namespace

void BoardWiring::Connect(GameplayManager& board) {
  // The app services start with the board; their events follow the board's moments.
  RemoteConfigSequence::Attach(board);
  // The two lookups are independent: with no screen, the stars still start their attempt.
  board.levelStarting.AddListener([](const GameplayManager::LevelStart&) {
    if (StarsManager* stars = StarsManager::instance.get()) stars->OnStartLevel();
    if (UIManager* ui = UIManager::Instance.get()) {
      ui->ShowGameScreen();
      ui->UpdateCurrentLevelTxt();
      ui->ResetUndoCount(true);
      ui->DisableLevelsPage();
      ui->HintsArrowsUIStatus(false);
    }
  });
  board.tubeTapped.AddListener([](int) {
    if (UIManager* ui = UIManager::Instance.get()) ui->HintsArrowsUIStatus(false);
  });
  // Every pour reaches the stars, but only a flagged one reaches the lives: three pours with the
  // first flagged give three OnPlayerMove calls and one OnFirstMove.
  board.pourStarted.AddListener([](const GameplayManager::Pour& pour) {
    if (StarsManager* stars = StarsManager::instance.get()) stars->OnPlayerMove();
    if (pour.firstOfLevel)
      if (LivesManager* lives = LivesManager::instance.get()) lives->OnFirstMove();
  });
  board.tubeAdded.AddListener([](const GameplayManager::TubeAdded&) {
    if (StarsManager* stars = StarsManager::instance.get()) stars->OnAddingTube();
  });
  // One listener makes all three calls, so their order rests on the statements here and not on the
  // order in which listeners were added.
  board.levelWon.AddListener([](const GameplayManager::LevelId&) {
    if (UIManager* ui = UIManager::Instance.get()) ui->OnEndLevel();
    if (StarsManager* stars = StarsManager::instance.get()) stars->OnFinishLevel();
    if (LivesManager* lives = LivesManager::instance.get()) lives->OnGainLive();
  });
  board.levelAdvanced.AddListener([](const GameplayManager::LevelId&) {
    if (UIManager* ui = UIManager::Instance.get()) ui->EnableCompleteLevelLiveAnim();
  });
  board.celebrationStarted.AddListener([](const GameplayManager::LevelId&) {
    if (UIManager* ui = UIManager::Instance.get()) ui->inGameButtonsDisabled = true;
  });
  board.winScreenDue.AddListener([](const GameplayManager::LevelId&) {
    if (UIManager* ui = UIManager::Instance.get()) ui->OnWinLevel();
  });
  // Heard for as long as this board lives.
  InputManager::placeholderPressed.AddListener(&board, [] {
    // The press event is static and not part of a board, which is why the listener is tied to this
    // board by address.
    if (UIManager* ui = UIManager::Instance.get()) ui->OnOpenExtraTubePopup();
  });
}

// The argument is unused because the hooks look up the current screen when they run. They are
// assigned, not added, so a second call replaces them.
void BoardWiring::ConnectScreens(UIManager&) {
  if (LivesManager* lives = SceneManagerNamed<LivesManager>("LivesManager")) {
    lives->UpdateLivesCount = [] {
      if (UIManager* ui = UIManager::Instance.get()) ui->UpdateLivesCount();
    };
    lives->UpdateLivesTimer = [](const std::string& timer) {
      if (UIManager* ui = UIManager::Instance.get()) ui->UpdateLivesTimer(timer);
    };
    lives->PlayLoseLiveParticle = [] {
      if (UIManager* ui = UIManager::Instance.get()) ui->PlayLoseLiveParticle();
    };
    lives->EnableCompleteLevelLiveAnim = [] {
      if (UIManager* ui = UIManager::Instance.get()) ui->EnableCompleteLevelLiveAnim();
    };
  }
  // Handled apart from the lives manager, so either one can be absent without costing the other
  // its hooks.
  if (StarsManager* stars = SceneManagerNamed<StarsManager>("StarsManager")) {
    stars->UpdateCurrentLvlMoves = [](const std::string& moves) {
      if (UIManager* ui = UIManager::Instance.get()) ui->UpdateCurrentLvlMoves(moves);
    };
    stars->LoseStar = [](const std::array<bool, 3>& held, int starIndex) {
      if (UIManager* ui = UIManager::Instance.get()) ui->LoseStar(held, starIndex);
    };
  }
}
