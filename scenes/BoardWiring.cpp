/*
 * Subscribes to four of a board's events and passes each moment of play to the stars and lives
 * managers. The lambdas capture nothing, and a manager that does not exist when an event fires is
 * skipped.
 */
#include "scenes/BoardWiring.h"

#include "board/GameplayManager.h"
#include "progress/LivesManager.h"
#include "progress/StarsManager.h"
#include "services/RemoteConfigSequence.h"

// Call this once for each board: nothing here checks for listeners added earlier or removes them.
void BoardWiring::Connect(GameplayManager& board) {
  // The app services start with the board; their events follow the board's moments.
  RemoteConfigSequence::Attach(board);
  board.levelStarting.AddListener([](const GameplayManager::LevelStart&) {
    if (StarsManager* stars = StarsManager::instance.get()) stars->OnStartLevel();
  });
  board.pourStarted.AddListener([](const GameplayManager::Pour& pour) {
    if (StarsManager* stars = StarsManager::instance.get()) stars->OnPlayerMove();
    if (pour.firstOfLevel)
      if (LivesManager* lives = LivesManager::instance.get()) lives->OnFirstMove();
  });
  board.tubeAdded.AddListener([](const GameplayManager::TubeAdded&) {
    if (StarsManager* stars = StarsManager::instance.get()) stars->OnAddingTube();
  });
  board.levelWon.AddListener([](const GameplayManager::LevelId&) {
    if (StarsManager* stars = StarsManager::instance.get()) stars->OnFinishLevel();
    if (LivesManager* lives = LivesManager::instance.get()) lives->OnGainLive();
  });
}
