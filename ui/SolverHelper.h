#pragma once
// The hint button's worker on the game screen. A press starts the level's hint search on the board
// as it stands (Level::Solve); every frame the component looks whether the search has ended, and
// hands its move to the game screen, which draws the two arrows and spends one hint. Hints are a
// counted resource (GameSettings::CurrentHintsCount): one is spent only when a move is shown.
//
// When the quick search finds no move, the exact solver decides off the frame thread whether the
// position can still be won (HintFallback). If it can, its first pour is the hint. If it cannot, the
// no-hint popup says so and offers to go back: UndoToWinnable() takes back, one undo after the other
// through the board's own undo, the pours that lead back to the nearest earlier position that can
// still be won. If the budget runs out first, the popup says it cannot tell, and nothing is spent.
//
// An answer belongs to the board it was worked out for: a new level, a restart, a tap, a pour, an
// undo or the extra tube drop the request in flight, and an answer is checked against the board
// again before it is used.
//
// It lives with the screens (it reads the board, which sits above the progress layer) and names no
// screen: what it asks of the game screen controller are the hooks and events below, which the
// scene wires to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "puzzle/ExactSolver.h"
#include "puzzle/ISolverHost.h"
#include "puzzle/Move.h"
#include "puzzle/TubeSnapshot.h"
#include "ui/HintFallback.h"

class GameplayManager;
class Solver;

namespace engine {
class Image;
class Text;
class Transform;
}  // namespace engine

class SolverHelper : public engine::ComponentT<SolverHelper>, public ISolverHost {
 public:
  static constexpr const char* kTemplateName = "SolverHelper";
  static constexpr const char* kImageName = "SolverHelperImage";
  static constexpr const char* kTextName = "SolverHelperText";
  // Written into the move label while the first hint of the component is being worked out.
  static constexpr const char* kThinking = "Thinking...";
  // What going back to a winnable position costs of the player's undo allowance, however many undos
  // it makes: it is one action of the player, offered because the game found the position lost.
  static constexpr int kRewindUndoCost = 1;

  // Why no hint was given, for the no-hint popup.
  struct HintVerdict {
    enum class Kind {
      Unknown,     // nothing could be decided in time (or the exact solver was not asked)
      Unwinnable,  // the position can no longer be won
      Won,         // the board is already sorted
    };
    Kind kind = Kind::Unknown;
    // Unwinnable: UndoToWinnable() makes this many undos to reach a position that can be won; -1 when
    // no such position was found on the undo history (a restart is the way out).
    int undosToWinnable = -1;
    std::string reason;  // for the log and the dump
  };

  // Builds the component with its highlight image and move label, both hidden, under `parent` (a
  // canvas of its own, drawn with the game's HUD, when there is none).
  static SolverHelper* Build(engine::Transform* parent = nullptr);
  static void RegisterTemplate();
  // The script commands "hint" (the hint button) and "hint-back" (UndoToWinnable), for the helper
  // of the scene (the object kTemplateName).
  static void RegisterScriptCommands();

  SolverHelper() = default;
  // A copy keeps the scene data and the wiring, not a request in flight.
  SolverHelper(const SolverHelper& other);
  SolverHelper& operator=(const SolverHelper&) = delete;
  ~SolverHelper() override;

  // --- scene data -------------------------------------------------------------------------------
  engine::Ref<engine::Image> image;
  engine::Ref<engine::Text> text;
  // Ask the exact solver when the hint search finds no move.
  bool exactFallback = true;
  HintFallback::Budget fallbackBudget;
  // The frame waits for the workers, so a search answers on the frame after the press and the exact
  // solver on the frame after that: a scripted run is then the same run every time. The headless
  // game sets it; a window keeps its frames smooth instead.
  bool answersOnNextFrame = false;

  // --- state --------------------------------------------------------------------------------------
  // The last move shown as a hint.
  std::optional<Move> move;
  // A request is pending whose move text has not been written to `text` yet.
  bool changeTextFlag = false;
  // The hint search whose end is awaited; set by Level::Solve through SetCurrentSolver, cleared here
  // once read.
  std::shared_ptr<Solver> solver;

  // The text of the last hint move; setting it writes it into `text` when a request waits for it.
  const std::string& nextMove() const { return _nextMove; }
  void nextMove(std::string value);

  // --- what the game screen controller provides ------------------------------------------------
  // Both hint arrows are showing. Without it, the component remembers itself whether it showed a
  // hint that no tap has hidden yet.
  std::function<bool()> isHintActive;
  // The hint tutorial is due (path 0, not yet played, level at least hintTutLvl), and ending it.
  std::function<bool()> checkIfHintTutorial;
  std::function<void()> onFinishHintTutorial;

  // --- what it tells the game screen controller ------------------------------------------------
  // No hints left: offer the rewarded video that refills them (the popup also turns tube input off).
  engine::Event<> openExtraHintsPopup;
  // A hint: the arrows over the lift points of the source and target tubes.
  engine::Event<const Move&> showHintArrows;
  // CurrentHintsCount changed: write the count (red at 0).
  engine::Event<> hintsCountChanged;
  // No hint can be given, and why (the popup also turns tube input off).
  engine::Event<const HintVerdict&> openHintsPopup;
  // The hint tutorial was finished by this press: hide the in-game tutorial line.
  engine::Event<> disableInGameTut;
  // UndoToWinnable() has begun: this many undos follow. The undo allowance is charged
  // kRewindUndoCost here, once.
  engine::Event<int> rewindStarted;
  // One undo of the way back was made: how many so far, and of how many.
  engine::Event<int, int> rewindUndone;
  // The way back has ended: true at the winnable position, false when the board changed under it.
  engine::Event<bool> rewindFinished;

  // --- operations -------------------------------------------------------------------------------
  // The hint button.
  void ActivateMoveHelper();
  // Shows the highlight image in opaque white (a control of the scene calls it).
  void ActivateLights();
  // Whether the last verdict offers a way back that still fits the board: the position and the undo
  // history are the ones the verdict was worked out for, and nothing else is going on.
  bool CanUndoToWinnable() const;
  // Makes the verdict's undos, one after the other, each once the board is idle; tube input is off
  // meanwhile. False (and a log line) when there is no way back to take.
  bool UndoToWinnable();

  // The verdict in the player's language, from the "Map" table, for the no-hint popup.
  static std::string VerdictText(const HintVerdict& verdict);

  // What the component is doing, for the dump and tests.
  enum class Phase { Idle, Searching, Deciding, Rewinding };
  Phase phase() const { return phase_; }
  const std::optional<HintVerdict>& lastVerdict() const { return lastVerdict_; }
  bool fallbackRunning() const { return fallback_ && fallback_->running(); }
  static const char* PhaseName(Phase phase);
  static const char* KindName(HintVerdict::Kind kind);

  // ISolverHost.
  LevelKey GetLevelKey() const override;
  void SetCurrentSolver(std::shared_ptr<Solver> started) override;

  // Engine callbacks.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "SolverHelper"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  using Tubes = std::vector<ExactSolver::Tube>;
  using Pours = std::vector<ExactSolver::Pour>;

  // The board as the solvers see it (a pour on its way counts as landed), and its undo history.
  static std::vector<TubeSnapshot> Snapshot(const GameplayManager& board);
  static Tubes ToTubes(const std::vector<TubeSnapshot>& snapshot);
  static Pours History(const GameplayManager& board);
  static bool Same(const Tubes& a, const Tubes& b);

  void Follow(GameplayManager* board);
  void SetText(const std::string& value);
  bool HintShowing() const;
  // The board moved on: a request in flight is dropped, a way back in progress stops.
  void OnBoardChanged(const char* why);
  void CancelRequest(const char* why);
  // The board and its undo history are still the ones the request was made on.
  bool RequestStillFits() const;
  void PollSearch();
  void PollFallback();
  void StepRewind();
  void EndRewind(bool completed);
  void Deliver(const Move& hint);
  void Refuse(const HintVerdict& verdict);
  // A remembered way to win, from `start`: later presses on a position along it answer at once.
  void RememberPlan(const Tubes& start, const Pours& pours);
  std::optional<Move> PlannedMove(const Tubes& board) const;

  std::string _nextMove;
  Phase phase_ = Phase::Idle;
  bool hintShown_ = false;
  // Every request, and every change of the board, takes a new number; an answer of another is stale.
  uint64_t requestId_ = 0;
  Tubes requestBoard_;
  Pours requestHistory_;
  std::unique_ptr<HintFallback> fallback_ = std::make_unique<HintFallback>();

  // The last verdict and the board and history it holds for.
  std::optional<HintVerdict> lastVerdict_;
  Tubes verdictBoard_;
  Pours verdictHistory_;

  struct PlanStep {
    Tubes board;
    Move move;
  };
  std::vector<PlanStep> plan_;

  // The way back in progress.
  int rewindTotal_ = 0;
  int rewindDone_ = 0;
  size_t rewindHistoryLeft_ = 0;  // history size expected before the next undo
  bool undoing_ = false;          // the board's undone event is our own

  engine::Ref<GameplayManager> board_;
};
