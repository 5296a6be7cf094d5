/*
 * Plays levels by itself through injected touches, so taps pass through the same input as a
 * player's finger. Update runs a state machine: it waits for an idle board, takes a tube from the
 * guide or from a solver plan, presses in one frame and releases in a later one, then waits for
 * the pour. A completed level counts as a win, and the plan is dropped before the next board is
 * played. Each level and each wait between levels has a frame budget, and running out of it ends
 * play with a failure. A script command taps single tubes with the same point lookup.
 */
#include "board/AutoPlayer.h"

#include <nlohmann/json.hpp>

#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/InputManager.h"
#include "board/StackObject.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Script.h"
#include "progress/GameSettings.h"

using engine::Input;
using engine::TouchPhase;
using engine::Vector2;

namespace {

const char* PhaseName(AutoPlayer::Phase phase) {
  switch (phase) {
    case AutoPlayer::Phase::WaitForBoard:
      return "WaitForBoard";
    case AutoPlayer::Phase::Press:
      return "Press";
    case AutoPlayer::Phase::Release:
      return "Release";
    case AutoPlayer::Phase::WaitForPour:
      return "WaitForPour";
    case AutoPlayer::Phase::WaitForNextLevel:
      return "WaitForNextLevel";
    case AutoPlayer::Phase::Done:
      return "Done";
    case AutoPlayer::Phase::Failed:
      return "Failed";
  }
  return "?";
}

// The finger the script's `tube` command taps with.
constexpr int kScriptFinger = 9;

}  // namespace

// Gives the screen point to tap for a tube, or nothing when there is no manager or main camera,
// the index is out of range, or the slot is empty. The centre of the hit area is preferred to the
// tube's own position, which is used only when there is no hit area.
std::optional<Vector2> AutoPlayer::TubeScreenPoint(int index) {
  GameplayManager* gm = GameplayManager::Instance.get();
  engine::Camera* camera = engine::Camera::main();
  if (!gm || !camera || index < 0 || index >= int(gm->stacks.size()) || !gm->stacks[index])
    return std::nullopt;
  const StackObject* tube = gm->stacks[index].get();
  Vector2 world = tube->transform()->position();
  if (const engine::BoxCollider2D* hit = tube->HitArea()) world = hit->bounds().center();
  return Vector2(camera->WorldToScreenPoint(world));
}

// True only when a new tap would meet a board at rest. Queued or held touches count as busy too,
// so a tap just injected has to be consumed before the next pour is considered.
bool AutoPlayer::BoardIdle() {
  GameplayManager* gm = GameplayManager::Instance.get();
  if (!gm || gm->stacks.empty() || gm->levelCompleted) return false;
  // The placeholder moves every tube when it arrives; a tap waits for it.
  if (gm->IsInvoking("AddMaskedTubeToLevel")) return false;
  if (Input::pendingEvents() > 0 || Input::touchCount() > 0) return false;
  if (InputManager* input = InputManager::instance.get(); input && input->isBusy()) return false;
  for (const auto& tube : gm->stacks) {
    if (!tube) continue;
    if (tube->isBusy || tube->CanMoveBalls || tube->lockers > 0) return false;
    for (const auto& ball : tube->balls)
      if (ball && ball->BallState == BallState::Moving) return false;
  }
  return true;
}

// Solves the board as it stands now, not as the level began, so it also works after guided taps.
// The caller must have checked that the manager exists. An unsolved result goes through Fail, so
// Update has to test finished() afterwards.
void AutoPlayer::Plan() {
  GameplayManager* gm = GameplayManager::Instance.get();
  std::vector<ExactSolver::Tube> tubes;
  for (const auto& tube : gm->stacks) {
    ExactSolver::Tube t;
    // A missing tube still gets an entry, with capacity 0 and no balls, so the indices in the
    // solver's pours match those of gm->stacks.
    t.capacity = tube ? tube->limit : 0;
    if (tube)
      for (const auto& ball : tube->balls) t.balls.push_back(ball ? int(ball->BallColor) : 0);
    tubes.push_back(std::move(t));
  }
  ExactSolver::Limits limits;
  limits.maxStates = 400'000;
  limits.targetPours = 10'000;  // any way through will do; proving the shortest costs far more
  ExactSolver::Result result = ExactSolver(limits).Solve(tubes, gm->LevelCapacity());
  plan_ = result.pours;
  nextPour_ = 0;
  plannedLevel_ = GameSettings::CurrentLevel();
  if (!result.Solved())
    Fail("the solver found no way through level " + std::to_string(plannedLevel_) + " (" +
         ExactSolver::OutcomeName(result.outcome) + (result.message.empty() ? "" : ": " + result.message) +
         ")");
}

void AutoPlayer::Fail(const std::string& why) {
  failure = why;
  phase = Phase::Failed;
  engine::Debug::LogError("autoplay: " + why);
  if (quitWhenDone) engine::Engine::Current().Quit();
}

void AutoPlayer::Finish() {
  phase = Phase::Done;
  engine::Debug::Log("autoplay: won " + std::to_string(levelsWon) + " levels");
  if (quitWhenDone) engine::Engine::Current().Quit();
}

void AutoPlayer::Update() {
  if (finished()) return;
  if (levelsWon >= levelsToPlay) {
    Finish();
    return;
  }
  GameplayManager* gm = GameplayManager::Instance.get();
  if (!gm) return;

  if (gm->levelCompleted) {
    // levelCompleted stays set over many frames; the phase check counts the win only once.
    if (phase != Phase::WaitForNextLevel) {
      ++levelsWon;
      phase = Phase::WaitForNextLevel;
      // The same counter now measures the wait for the next level, so it starts again from zero.
      framesThisLevel_ = 0;
      if (levelsWon >= levelsToPlay) {
        Finish();
        return;
      }
    }
    WaitForNextLevel();
    return;
  }
  if (phase == Phase::WaitForNextLevel) {
    // The win has been shown and the board rebuilt (or not yet).
    if (gm->stacks.empty()) {
      WaitForNextLevel();
      return;
    }
    phase = Phase::WaitForBoard;
    plan_.clear();
    plannedLevel_ = -1;
    framesThisLevel_ = 0;
  }

  // Blocked taps and waiting for the board use up this budget as well, so a tube that stays
  // covered ends in a failure and not an endless wait.
  if (++framesThisLevel_ > maxFramesPerLevel) {
    Fail("level " + std::to_string(GameSettings::CurrentLevel()) + " was not won within " +
         std::to_string(maxFramesPerLevel) + " frames");
    return;
  }

  switch (phase) {
    case Phase::WaitForBoard:
    case Phase::WaitForPour:
      if (!BoardIdle()) return;
      if (const int guided = guide ? guide() : -1; guided >= 0) {
        // One tap where the guide says; the plan no longer fits the board it leaves.
        guidedTube_ = guided;
        tapsLeftOfPour_ = 1;
        plan_.clear();
        phase = Phase::Press;
      } else if (plannedLevel_ != GameSettings::CurrentLevel() || plan_.empty()) {
        Plan();
        if (finished()) return;
      }
      if (guidedTube_ < 0) {
        // Reached when every planned pour has been made and the board is idle again, yet the level
        // is not complete.
        if (nextPour_ >= plan_.size()) {
          Fail("level " + std::to_string(plannedLevel_) + " is not won after the solver's " +
               std::to_string(plan_.size()) + " pours");
          return;
        }
        // A pour is two taps: at 2 the source tube is pressed, and Release lowers the count to 1
        // and returns to Press for the target. At 0 nextPour_ moves on. For a pour from 3 to 5,
        // tube 3 is tapped, then tube 5, with no idle check in between.
        tapsLeftOfPour_ = 2;
        phase = Phase::Press;
      }
      [[fallthrough]];
    case Phase::Press: {
      int index = guidedTube_;
      if (index < 0) {
        const ExactSolver::Pour& pour = plan_[nextPour_];
        index = tapsLeftOfPour_ == 2 ? pour.from : pour.to;
      }
      std::optional<Vector2> point = TubeScreenPoint(index);
      if (!point) {
        Fail("tube " + std::to_string(index) + " of the plan is not on the board");
        return;
      }
      // The index is valid here because TubeScreenPoint returned a point for it.
      const engine::BoxCollider2D* hit = gm->stacks[size_t(index)]->HitArea();
      if ((engine::EventSystem::current() && engine::EventSystem::IsPointerOverUI(*point)) ||
          (hit && !hit->enabled())) {
        // Something is drawn over the tube, or it takes no taps now; the tap waits until that ends.
        if (whileBlocked) whileBlocked();
        // The phase is already Press, so the next Update retries this same tap without asking the
        // guide or planning again.
        return;
      }
      pressPoint_ = *point;
      Input::InjectTouch(kFingerId, TouchPhase::Began, pressPoint_);
      phase = Phase::Release;
      return;
    }
    case Phase::Release:
      // Lifts at the stored press point, so the touch ends where it began even if the tube has
      // moved meanwhile.
      Input::InjectTouch(kFingerId, TouchPhase::Ended, pressPoint_);
      if (guidedTube_ >= 0) {
        guidedTube_ = -1;
        phase = Phase::WaitForPour;
      } else if (--tapsLeftOfPour_ > 0) {
        phase = Phase::Press;
      } else {
        ++nextPour_;
        phase = Phase::WaitForPour;
      }
      return;
    default:
      return;
  }
}

void AutoPlayer::WaitForNextLevel() {
  if (++framesThisLevel_ > maxFramesPerLevel) {
    Fail("the level after level " + std::to_string(GameSettings::CurrentLevel() - 1) + " did not come within " +
         std::to_string(maxFramesPerLevel) + " frames of the win");
    return;
  }
  if (whileLevelOver) whileLevelOver();
}

void AutoPlayer::RegisterScriptCommands() {
  engine::ScriptCommands::Register(
      "tube",
      {"tube I  (tap tube I of the board: a finger down over its hit area, up one frame later; two frames)",
       1, 1,
       [](const std::vector<std::string>& args) -> std::optional<std::string> {
         auto i = engine::ScriptCommands::ToInt(args[0]);
         if (!i || *i < 0) return "tube: expected a tube index of 0 or more, got '" + args[0] + "'";
         return std::nullopt;
       },
       [](const std::vector<std::string>& args, engine::ScriptContext& context) {
         // Dereferencing without a test relies on the check above having accepted the argument.
         const int index = *engine::ScriptCommands::ToInt(args[0]);
         std::optional<Vector2> point = TubeScreenPoint(index);
         if (!point) {
           engine::Debug::LogWarning("tube " + args[0] + ": the board has no such tube");
           return;
         }
         Input::InjectTouch(kScriptFinger, TouchPhase::Began, *point);
         // A frame has to run between the two touches so that the press and the release are seen
         // in separate frames.
         context.advanceFrames(1);
         Input::InjectTouch(kScriptFinger, TouchPhase::Ended, *point);
         context.advanceFrames(1);
       }});
}

void AutoPlayer::DumpSummary(nlohmann::json& out) const {
  out["phase"] = PhaseName(phase);
  out["levelsToPlay"] = levelsToPlay;
  out["levelsWon"] = levelsWon;
  out["plannedPours"] = plan_.size();
  out["nextPour"] = nextPour_;
  if (!failure.empty()) out["failure"] = failure;
}
