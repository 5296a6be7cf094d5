#pragma once
// The gameplay manager: owns the level in play, the tubes on the board, the pools of idle tube and
// ball objects, the undo history and the flags the screens read. It loads the level catalogue when it
// is created, builds a board from a level line, clears it back into the pools, and holds the rules of
// a tap (select, put back, redirect, pour), the win check, undo, the extra tube and hidden-ball levels.
//
// Idle tubes and balls are parked at (1000, 1000, 1000) with no parent and stay active; nothing is
// made in advance and a pool grows whenever a board needs more than it holds.
//
// The board announces its moments as events (below); the stars, lives, screens, tutorial, ads and
// analytics listen, and the board calls none of them. Tube indices are positions in `stacks`.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/LevelMovementActionMapping.h"
#include "board/LevelTubesPositions.h"
#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Vector3.h"
#include "puzzle/Level.h"
#include "ui/themes/AssetsManager.h"
#include "ui/themes/Category.h"

class StackObject;
class BallBehaviour;
class TubeObjDynamicHeight;

namespace engine {
class GameObject;
}

class GameplayManager : public engine::ComponentT<GameplayManager> {
 public:
  static inline engine::InstanceSlot<GameplayManager> Instance;

  // The level resources in path order.
  static constexpr const char* kLevelResources[] = {"Levels", "classic", "casual", "epic", "basic"};

  // Where idle tubes and balls wait, out of every camera's view.
  static constexpr engine::Vector3 kParkingPosition{1000, 1000, 1000};
  // The placeholder appears this long after a level is set up, the win screen this long after a win.
  static constexpr float kMaskedTubeDelay = 0.1f;
  static constexpr float kWinScreenDelay = 2.0f;
  static constexpr float kUndoRetryDelay = 0.1f;

  // --- events -------------------------------------------------------------------------------------
  struct LevelId {
    int path = 0;
    int level = 0;
  };
  struct LevelStart {
    int path = 0;
    int level = 0;
    bool isMaxLevel = false;  // the highest level reached on the path
    bool hidden = false;      // a hidden-ball level
  };
  struct LevelLoaded {
    int path = 0;
    int level = 0;
    int tubes = 0;  // the level's own tubes (the extra tube, when it comes back, is announced after)
    int balls = 0;
    int capacity = 0;
    bool hidden = false;
  };
  struct Pour {
    int from = -1;
    int to = -1;
    int balls = 0;
    bool firstOfLevel = false;  // the first pour since the level was set up
  };
  struct PourLanded {
    int from = -1;  // -1 when the source tube is no longer on the board
    int to = -1;
    bool full = false;  // the tube now holds the level capacity in one colour
  };
  struct TubeAdded {
    int tubeIndex = -1;
    int capacity = 0;
    int level = 0;
  };

  // Any gameplay manager that becomes the instance, once it has loaded the catalogue; the app
  // services start from here.
  static inline engine::Event<GameplayManager&> created;

  // A level is being set up (a restart, a replay and the next level included), before the previous
  // board is cleared: the stars start a new attempt; the game screen shows the level number, hides
  // the levels page and the hint arrows and refills the undo allowance; the level-start event goes
  // to analytics when it is the highest level.
  engine::Event<const LevelStart&> levelStarting;
  // The new board stands, laid out; the placeholder is still to come.
  engine::Event<const LevelLoaded&> levelLoaded;
  // The set-up asks for an interstitial ad (showInertial, and the rate prompt is not due); the ad
  // manager shows it.
  engine::Event<int> interstitialDue;
  // An audio ad is due at this level (lastLvlPlayingAudioAd has been set); the ad manager starts it.
  engine::Event<int> audioAdDue;
  // The set-up is complete (extra tube added or placeholder on its way): the level tutorial, or the
  // hint tutorial when it is due, starts here.
  engine::Event<const LevelStart&> levelReady;
  // Restart has set the level up again.
  engine::Event<const LevelId&> restarted;

  // A tap reached a tube of the board, before it is handled: the tutorial hears the index, the game
  // screen hides the hint arrows.
  engine::Event<int> tubeTapped;
  // A pour was made (the run is on its way, the move recorded and counted): the stars count the move,
  // and the first pour of a level costs a life.
  engine::Event<const Pour&> pourStarted;
  // The last ball of a pour (an undo's included) has landed, before the full-tube and win checks.
  engine::Event<const PourLanded&> pourLanded;
  // The newest pour was taken back: the balls of that pour now fly from `to` back to `from`.
  engine::Event<const Pour&> undone;
  // The extra tube joined the board (a reward, or again on a restart of the level it was granted on):
  // the stars lose the first star.
  engine::Event<const TubeAdded&> tubeAdded;

  // The win, in the order these fire. levelWon: nothing has changed yet but the selection put back;
  // the game screen hears the level has ended, the stars of the attempt are worked out and stored,
  // then the life is returned (listeners run in the order they subscribed).
  engine::Event<const LevelId&> levelWon;
  // Tube input is off and the current level number has advanced (to `level`): the game screen plays
  // the gain-a-life animation.
  engine::Event<const LevelId&> levelAdvanced;
  // The win reaches a level never reached before on the path, the highest level + 1, announced just
  // before the highest level is raised to it: the attribution milestone report.
  engine::Event<int> highestLevelReached;
  // Every tube with balls celebrates and levelCompleted is set; the win screen follows in 2 s: the
  // game screen disables its in-game buttons. `level` is the level won.
  engine::Event<const LevelId&> celebrationStarted;
  // Two seconds after the win, just before the board is cleared: the game screen opens the win screen.
  // `level` is the level won.
  engine::Event<const LevelId&> winScreenDue;

  // --- state (names as the other parts of the game read them) -----------------------------------
  int32_t MovingSteps = 0;
  Level CurrentLevel{""};
  std::vector<engine::Ref<StackObject>> stacks;
  engine::Ref<TubeObjDynamicHeight> maskedTube;
  engine::Ref<StackObject> selectedStack;
  ::LevelTubesPositions LevelTubesPositions;
  std::vector<std::vector<std::string>> levelsMappingPaths;
  std::vector<LevelMovementActionMapping> LevelMovementActionMappings;  // newest last
  std::vector<engine::Ref<StackObject>> StackObjectPool;                // top last
  std::vector<engine::Ref<BallBehaviour>> BallBehaviourPool;            // top last
  bool levelCompleted = false;
  bool IsPlayedFirstMove = false;
  engine::Clock::TimePoint timeLevelStarted{};
  int32_t lastAddedTubeLevel = -1;
  std::optional<LevelMovementActionMapping> lastUndo;
  bool isPlayedMaxLevel = false;
  int32_t lastLvlPlayingAudioAd = -1;
  // Whether the level being set up (or in play) covers its lower balls.
  bool isHiddenLevel = false;

  // Whether the board runs the level flow itself: it sets up the current level on its first frame and
  // the next one once the win has been shown. The game screen, which builds the levels, switches it
  // off; so do tests. Scene data.
  bool startsLevelsItself = true;

  // --- catalogue ---------------------------------------------------------------------------------
  void LoadLevels();
  // The level lines of one level resource. A board in play is first cleared into the pools, so the
  // list of tubes, which starts empty again, and the scene agree.
  std::vector<std::string> LoadLevelsPath(const std::string& pathName);

  // --- board -------------------------------------------------------------------------------------
  void LoadCurrentLevel(bool showInertial);
  void Restart();
  void ClearCurrentLevel();
  void MoveToNextLevel();
  void AllStackCollidersStatus(bool status);
  void UpdateStacksPositionsAndScales();
  void ClearBallsPool();
  void ClearTubesPool();

  // --- questions for the screens -----------------------------------------------------------------
  bool CanDoAnyAction() const;
  bool IfDoingAnyMovement() const;
  bool CheckBeginnerPlayer() const;
  bool CheckShowingRateUs() const;
  bool CheckPlayAudioAd() const;
  // World position of tube `tubeIndex`'s lift point; (100, 100, 100) and a log line for a bad index.
  engine::Vector3 GetTubeSelectedBallPos(int tubeIndex) const;

  // --- moves -------------------------------------------------------------------------------------
  void SelectStack(StackObject* stack);
  void CheckWinState();
  bool CanDoUndo() const;
  void UndoBehaviour();
  // A tube tells the board that the last ball of a pour into it has landed (pourLanded).
  void OnPourLanded(const StackObject& tube, const StackObject* source, bool full);

  // --- extra tube and hidden level ---------------------------------------------------------------
  void AddMaskedTubeToLevel();
  void AddEmptyTubeToLevel();
  bool CheckHiddenLevel() const;

  // The index of a tube in `stacks`, or -1.
  int IndexOfStack(const StackObject* stack) const;
  // The capacity every tube of the board is measured against: the first tube's of the level in play.
  int LevelCapacity() const;
  // The board for the state dump: tubes, balls, lifted runs, pours, selection, history, layout.
  nlohmann::json DumpBoard() const;

  // The script command "skin balls|tubes|backgrounds N": selects an item as the shop does. The shop
  // is reached with the board cleared, so a board in play is cleared and set up again around the
  // choice, which then shows at once.
  static void RegisterScriptCommands();

  // Engine callbacks.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "GameplayManager"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  StackObject* TakeStackFromPool();
  BallBehaviour* TakeBallFromPool();
  void ReturnStackToPool(StackObject* stack);
  void ReturnBallToPool(BallBehaviour* ball);
  bool InBallPool(const BallBehaviour* ball) const;
  // The local scale a template's root is made with, learnt the first time the template is built.
  engine::Vector3 TemplateScale(const std::string& templateName);
  engine::GameObject* InstantiateParked(const std::string& templateName);
  std::string CurrentTubeTemplate() const;
  std::string CurrentBallTemplate() const;
  std::string MaskedTubeTemplate() const;
  void DestroyMaskedTube();
  // Puts the lifted run of the selected tube back into its slots (the put-back of a second tap).
  void PutBackSelection(StackObject* stack, bool resumeHover);
  void ResumeHover(StackObject* stack);
  // A skin was selected, or the background shown changed: pooled objects of the old look go.
  void OnSkinSelected(::Category category, int index);
  void OnBackgroundShown(const AssetsManager::BackgroundChange& change);
  LevelStart StartOfLevel() const;

  // Whether a pooled object was made from this template; one of another skin is not reused.
  bool MadeFrom(const engine::GameObject* go, const std::string& templateName) const;
  void Forget(const engine::GameObject* go) { madeFrom_.erase(go); }

  // The level the last win was on, for the win screen.
  LevelId wonLevel_;
  std::unordered_map<std::string, engine::Vector3> templateScales_;
  // The template every object of the pools was made from.
  std::unordered_map<const engine::GameObject*, std::string> madeFrom_;
};
