#pragma once
// Where the progress managers hear the board. The board announces its moments and knows nothing of
// stars or lives; progress sits below the board and cannot name its events. The scene connects
// them here, in one visible place.
class GameplayManager;

class BoardWiring {
 public:
  // The stars and lives managers of the scene follow this board's levels from now on:
  //   levelStarting -> StarsManager::OnStartLevel (a new attempt)
  //   pourStarted   -> StarsManager::OnPlayerMove, then on a level's first pour
  //                    LivesManager::OnFirstMove (a life, outside the beginner levels)
  //   tubeAdded     -> StarsManager::OnAddingTube (the first star is lost)
  //   levelWon      -> StarsManager::OnFinishLevel, then LivesManager::OnGainLive
  // On a win the stars are merged into storage, then the life is returned, both before the board
  // advances the level number. The managers are looked up when the moment comes, so a manager made
  // after the board (or made again) is heard too.
  static void Connect(GameplayManager& board);
};
