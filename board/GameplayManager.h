#pragma once
// The gameplay manager: owns the level in play, the tubes on the board, the pools of idle tube and
// ball objects, the undo history and the flags the screens read. It loads the level catalogue when it
// is created, builds a board from a level line, clears it back into the pools, and holds the rules of
// a tap (select, put back, redirect, pour), the win check, undo, the extra tube and hidden-ball levels.
//
// Idle tubes and balls are parked at (1000, 1000, 1000) with no parent and stay active; nothing is
// made in advance and a pool grows whenever a board needs more than it holds.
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
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Vector3.h"
#include "puzzle/Level.h"

class StackObject;
class BallBehaviour;
class TubeObjDynamicHeight;

namespace engine {
class GameObject;
}

class GameplayManager : public engine::ComponentT<GameplayManager> {
 public:
  static inline engine::InstanceSlot<GameplayManager> Instance;

  // Where idle tubes and balls wait, out of every camera's view.
  static constexpr engine::Vector3 kParkingPosition{1000, 1000, 1000};
  // The placeholder appears this long after a level is set up, the win screen this long after a win.
  static constexpr float kMaskedTubeDelay = 0.1f;
  static constexpr float kWinScreenDelay = 2.0f;
  static constexpr float kUndoRetryDelay = 0.1f;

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

  // Until the screens exist the board runs the level flow itself: it sets up the current level on its
  // first frame and the next one once the win has been shown. Scene data; tests switch it off.
  bool startsLevelsItself = true;

  // --- catalogue ---------------------------------------------------------------------------------
  void LoadLevels();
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

  // Whether a pooled object was made from this template; one of another skin is not reused.
  bool MadeFrom(const engine::GameObject* go, const std::string& templateName) const;
  void Forget(const engine::GameObject* go) { madeFrom_.erase(go); }

  std::unordered_map<std::string, engine::Vector3> templateScales_;
  // The template every object of the pools was made from.
  std::unordered_map<const engine::GameObject*, std::string> madeFrom_;
};
