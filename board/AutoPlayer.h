#pragma once
// The autoplay demo and test driver: the exact solver plays levels of the selected path from its
// current level, tapping the tubes through the same touch input a player uses (a finger goes down
// over the tube's hit area in one frame and up in the next). It waits for every pour to land before
// the next tap, counts the wins, and asks the engine to quit once it has won the levels it was given
// or when a board defeats it.
//
// Also home of the script command `tube I` (tap tube i of the board the same way).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Vector2.h"
#include "puzzle/ExactSolver.h"

class AutoPlayer : public engine::ComponentT<AutoPlayer> {
 public:
  enum class Phase { WaitForBoard, Press, Release, WaitForPour, WaitForNextLevel, Done, Failed };

  // Levels still to win; 0 plays nothing and finishes at once.
  int levelsToPlay = 0;
  int levelsWon = 0;
  Phase phase = Phase::WaitForBoard;
  std::string failure;  // why the run stopped early
  // Frames a level may take before the run gives up (a stuck board must not hang a test).
  int maxFramesPerLevel = 60 * 120;
  // Quit the engine when done or failed (the program's autoplay run); tests may leave it running.
  bool quitWhenDone = true;
  // Called on each frame a tap waits because the UI covers the tube (an ad, a popup): a finger there
  // would press the UI, not the tube. The program closes what it can (an ad's close button).
  // A tube that takes no taps (the board's input is off under a popup, or a tutorial has locked it)
  // is waited for the same way.
  std::function<void()> whileBlocked;
  // Asked before each tap: the tube that must be tapped next (a tutorial that lets one tube take
  // taps), or -1 to follow the solver's plan, which is worked out again once the guide lets go.
  std::function<int()> guide;
  // Called on each frame from the win until the next board is up: the program presses the win
  // screen's next-level button once it shows.
  std::function<void()> whileLevelOver;

  bool finished() const { return phase == Phase::Done || phase == Phase::Failed; }
  bool succeeded() const { return phase == Phase::Done; }

  // The screen point over tube `index`'s hit area, or nothing when there is no such tube or camera.
  static std::optional<engine::Vector2> TubeScreenPoint(int index);
  // Whether a tap may be made now: a board in play, no pour in flight, no tap waiting.
  static bool BoardIdle();
  // Registers `tube I`.
  static void RegisterScriptCommands();

  void Update() override;
  std::string TypeName() const override { return "AutoPlayer"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void Plan();
  void Fail(const std::string& why);
  void Finish();
  void WaitForNextLevel();

  static constexpr int kFingerId = 7;
  std::vector<ExactSolver::Pour> plan_;
  size_t nextPour_ = 0;
  int tapsLeftOfPour_ = 0;  // 2: the source is next, 1: the target
  int guidedTube_ = -1;     // the tube of a guided tap in progress
  int framesThisLevel_ = 0;
  int plannedLevel_ = -1;
  engine::Vector2 pressPoint_{};
};
