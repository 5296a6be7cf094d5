/*
 * Runs one hint request at a time as a state machine held in phase_. ActivateMoveHelper records
 * the board and its undo history and starts the search; Update then polls it, and PollSearch
 * delivers a move, refuses, or hands the position to fallback_, whose answer PollFallback reads on
 * a later frame. Deliver and Refuse answer a request, while CancelRequest drops one unanswered. A
 * refusal is kept with its board and history, and UndoToWinnable relies on it to begin the rewind
 * that StepRewind carries on from frame to frame.
 */
#include "ui/SolverHelper.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "board/AutoPlayer.h"
#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/StackObject.h"
#include "engine/Color.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/Script.h"
#include "engine/Templates.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progress/GameSettings.h"
#include "puzzle/Solver.h"
#include "services/ServicesUi.h"

using engine::Ref;

namespace {

// Drawn with the game's HUD.
constexpr int kSortingOrder = 10;

// Compares by identity, not colour, so two balls of the same colour in one tube stay distinct.
bool Contains(const std::vector<Ref<BallBehaviour>>& list, const BallBehaviour* ball) {
  return std::any_of(list.begin(), list.end(),
                     [ball](const Ref<BallBehaviour>& b) { return b.get() == ball; });
}

}  // namespace

// --- building ----------------------------------------------------------------------------------

SolverHelper* SolverHelper::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;  // Awake once the fields below are set, so it hides them
  engine::RectTransform* root = services_ui::DialogRoot(kTemplateName, parent, kSortingOrder);
  auto* helper = root->gameObject()->AddComponent<SolverHelper>();
  // A glow over the hint button's corner of the screen and a line of text above it; the scene
  // places them, and they start hidden.
  engine::RectTransform* imageRect = services_ui::Rect(kImageName, root, {0, 0}, {220, 220});
  helper->image = services_ui::Panel(imageRect, engine::Color(1, 1, 1, 0.35f));
  // The glow lies over the hint button, so it must let presses through to what is beneath it.
  helper->image->raycastTarget = false;
  engine::RectTransform* textRect = services_ui::Rect(kTextName, root, {0, 160}, {640, 90});
  helper->text = services_ui::FittedLabel(textRect, "", 44, engine::Color::white(), true);
  return helper;
}

void SolverHelper::RegisterTemplate() {
  engine::Templates::Register(kTemplateName,
                              [](engine::Transform* parent) { return Build(parent)->gameObject(); });
}

void SolverHelper::RegisterScriptCommands() {
  // The helper is looked up each time a command runs rather than once at registration, so the
  // commands keep working when the scene and its helper are replaced.
  const auto find = []() -> SolverHelper* {
    engine::GameObject* go = engine::GameObject::Find(kTemplateName);
    SolverHelper* helper = go ? go->GetComponent<SolverHelper>() : nullptr;
    if (!helper) engine::Debug::LogWarning("hint: the scene has no hint helper");
    return helper;
  };
  engine::ScriptCommands::Register("hint", {"hint  (press the hint button)", 0, 0, nullptr,
                                            [find](const std::vector<std::string>&, engine::ScriptContext&) {
                                              if (SolverHelper* helper = find()) helper->ActivateMoveHelper();
                                            }});
  engine::ScriptCommands::Register(
      "hint-back",
      {"hint-back  (undo back to the last position that can be won, after a hint said it is lost)", 0, 0,
       nullptr, [find](const std::vector<std::string>&, engine::ScriptContext&) {
         if (SolverHelper* helper = find()) helper->UndoToWinnable();
       }});
}

// Written by hand because the unique_ptr member rules out an implicit copy. Members not listed
// take their defaults: the copy is Idle, has its own HintFallback, no verdict or plan, and an
// empty board_, so it subscribes to the board for itself. A new scene field or event has to be
// added to this list or clones lose it.
SolverHelper::SolverHelper(const SolverHelper& other)
    : engine::ComponentT<SolverHelper>(other),
      ISolverHost(),
      image(other.image),
      text(other.text),
      exactFallback(other.exactFallback),
      fallbackBudget(other.fallbackBudget),
      answersOnNextFrame(other.answersOnNextFrame),
      isHintActive(other.isHintActive),
      checkIfHintTutorial(other.checkIfHintTutorial),
      onFinishHintTutorial(other.onFinishHintTutorial),
      openExtraHintsPopup(other.openExtraHintsPopup),
      showHintArrows(other.showHintArrows),
      hintsCountChanged(other.hintsCountChanged),
      openHintsPopup(other.openHintsPopup),
      disableInGameTut(other.disableInGameTut),
      rewindStarted(other.rewindStarted),
      rewindUndone(other.rewindUndone),
      rewindFinished(other.rewindFinished) {}

SolverHelper::~SolverHelper() {
  // The worker must not outlive the component whatever way it goes.
  if (solver) solver->Abort();
  // Released in the destructor body, while the other members still exist.
  fallback_.reset();
}

void SolverHelper::RemapReferences(const engine::CloneMap& map) {
  // The std::function hooks are not remapped: a clone calls the same targets as its source until
  // they are set again.
  image.Remap(map);
  text.Remap(map);
  openExtraHintsPopup.Remap(map);
  showHintArrows.Remap(map);
  hintsCountChanged.Remap(map);
  openHintsPopup.Remap(map);
  disableInGameTut.Remap(map);
  rewindStarted.Remap(map);
  rewindUndone.Remap(map);
  rewindFinished.Remap(map);
}

// --- engine callbacks ----------------------------------------------------------------------------

void SolverHelper::Awake() {
  if (engine::Image* i = image.get()) i->gameObject()->SetActive(false);
  if (engine::Text* t = text.get()) t->gameObject()->SetActive(false);
  // An empty move text is what makes ActivateMoveHelper write kThinking on the first press.
  _nextMove.clear();
}

void SolverHelper::Start() {
  Follow(GameplayManager::Instance.get());
}

void SolverHelper::Update() {
  // A board made after this component (or made again) is followed from its first frame here.
  if (GameplayManager* board = GameplayManager::Instance.get(); board != board_.get()) Follow(board);
  // A board that changed without an event (cleared for the start screen) drops the request too.
  if ((phase_ == Phase::Searching || phase_ == Phase::Deciding) && !RequestStillFits())
    CancelRequest("the board is not the one asked about");
  if (answersOnNextFrame) {
    // The waits stand before the polls so that the polls below find a finished worker in this same
    // frame.
    if (solver) solver->Wait();
    if (phase_ == Phase::Deciding) fallback_->Wait();
  }
  // The exact solver's answer is read before a new search is looked at, so an answer comes at the
  // earliest on the frame after its job started.
  PollFallback();
  PollSearch();
  StepRewind();
}

void SolverHelper::OnDestroy() {
  CancelRequest("the hint component went away");
  // Ending the rewind here gives the tubes their input back and tells the listeners, which would
  // otherwise wait for a rewindFinished that never comes.
  if (phase_ == Phase::Rewinding) EndRewind(false);
  fallback_->Cancel();
}

void SolverHelper::Follow(GameplayManager* board) {
  // Update and ActivateMoveHelper compare against board_ to tell whether a board is already
  // followed. Storing null when the board goes makes the next one count as new.
  board_ = board;
  if (!board) return;
  board->levelStarting.AddListener(
      this, [this](const GameplayManager::LevelStart&) { OnBoardChanged("a level is being set up"); });
  board->restarted.AddListener(this, [this](const GameplayManager::LevelId&) { OnBoardChanged("restart"); });
  board->tubeTapped.AddListener(this, [this](int) { OnBoardChanged("a tube was tapped"); });
  board->pourStarted.AddListener(this, [this](const GameplayManager::Pour&) { OnBoardChanged("a pour"); });
  board->undone.AddListener(this, [this](const GameplayManager::Pour&) {
    // Undos made by StepRewind report here too. Without this test the first of them would count as
    // a foreign change and end the rewind it belongs to.
    if (!undoing_) OnBoardChanged("an undo");
  });
  board->tubeAdded.AddListener(
      this, [this](const GameplayManager::TubeAdded&) { OnBoardChanged("the extra tube"); });
  board->levelWon.AddListener(this, [this](const GameplayManager::LevelId&) { OnBoardChanged("the win"); });
}

// --- the move text -------------------------------------------------------------------------------

void SolverHelper::nextMove(std::string value) {
  _nextMove = std::move(value);
  // The flag lets one request write the label once. An empty value leaves it set, so the label
  // still waits for a real move.
  if (changeTextFlag && !_nextMove.empty()) {
    SetText(_nextMove);
    changeTextFlag = false;
  }
}

void SolverHelper::SetText(const std::string& value) {
  if (engine::Text* t = text.get()) t->set_text(value);
}

void SolverHelper::ActivateLights() {
  engine::Image* i = image.get();
  if (!i) return;
  i->color = engine::Color::white();
  i->gameObject()->SetActive(true);
}

// --- a request -----------------------------------------------------------------------------------

bool SolverHelper::HintShowing() const {
  return isHintActive ? isHintActive() : hintShown_;
}

void SolverHelper::ActivateMoveHelper() {
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board || board->stacks.empty()) {
    engine::Debug::LogWarning("Hint asked for with no board in play");
    return;
  }
  // A press can come before Update has noticed a new board. Without following it now, a tap or
  // pour on it would not cancel this request.
  if (board != board_.get()) Follow(board);
  // The lifted run goes back down first, as a second tap on its tube would.
  if (StackObject* selected = board->selectedStack.get()) board->SelectStack(selected);
  if (HintShowing()) return;
  // A press while the answer is being worked out, or while going back, is the same request.
  if (phase_ != Phase::Idle) return;
  // The count is only checked here; it goes down in Deliver, so a refused or dropped request costs
  // nothing.
  if (GameSettings::CurrentHintsCount() <= 0) {
    openExtraHintsPopup.Invoke();
    return;
  }

  ++requestId_;
  const std::vector<TubeSnapshot> snapshot = Snapshot(*board);
  // The recorded board comes from the same snapshot the search receives, so later fit checks
  // compare against exactly what was searched.
  requestBoard_ = ToTubes(snapshot);
  requestHistory_ = History(*board);
  // Set before Solve, which hands its solver back through SetCurrentSolver: PollSearch throws away
  // a finished search in any other phase.
  phase_ = Phase::Searching;
  board->CurrentLevel.Solve(snapshot, *this);

  if (checkIfHintTutorial && checkIfHintTutorial()) {
    if (onFinishHintTutorial) onFinishHintTutorial();
    disableInGameTut.Invoke();
  }
  changeTextFlag = true;
  // When an earlier hint has left its text, that text stays until the new move replaces it.
  if (_nextMove.empty()) SetText(kThinking);
}

LevelKey SolverHelper::GetLevelKey() const {
  return LevelKey{GameSettings::CurrentLevel(), GameSettings::SelectedPathIndex(),
                  GameSettings::DidAddExtraTube()};
}

void SolverHelper::SetCurrentSolver(std::shared_ptr<Solver> started) {
  solver = std::move(started);
}

void SolverHelper::PollSearch() {
  if (!solver || !solver->isDone()) return;
  // The member is emptied before the result is acted on, so each search is read once and a request
  // started from a listener does not have its solver cleared afterwards.
  const std::shared_ptr<Solver> done = std::move(solver);
  solver.reset();
  if (phase_ != Phase::Searching) return;
  // The board can go without a word (cleared for the start screen, which also cuts the search short).
  if (done->IsAborted() || !RequestStillFits()) {
    engine::Debug::Log("Hint request dropped: the board is not the one asked about");
    phase_ = Phase::Idle;
    return;
  }
  if (std::optional<Move> found = done->firstMove()) {
    Deliver(*found);
    return;
  }
  if (!exactFallback) {
    Refuse(HintVerdict{HintVerdict::Kind::Unknown, -1, "the hint search found no move"});
    return;
  }
  // Asked before on this very position: the answer is known.
  if (std::optional<Move> planned = PlannedMove(requestBoard_)) {
    Deliver(*planned);
    return;
  }
  // Unknown is left out because it settles nothing, so asking again gives the exact solver another
  // run. The history must match as well as the tubes: undosToWinnable counts back along it, and
  // the same tubes reached by other pours may have a different way back.
  if (lastVerdict_ && lastVerdict_->kind != HintVerdict::Kind::Unknown &&
      Same(verdictBoard_, requestBoard_) && verdictHistory_ == requestHistory_) {
    Refuse(*lastVerdict_);
    return;
  }
  HintFallback::Job job;
  job.id = requestId_;
  job.tubes = requestBoard_;
  // Instance needs no null test here, because RequestStillFits has just returned true, and it
  // requires a board.
  job.levelCapacity = GameplayManager::Instance->LevelCapacity();
  job.history = requestHistory_;
  job.budget = fallbackBudget;
  phase_ = Phase::Deciding;
  fallback_->Start(std::move(job));
}

bool SolverHelper::RequestStillFits() const {
  GameplayManager* board = GameplayManager::Instance.get();
  // Tubes alone are not enough: pouring a run across and back can restore them while the history
  // has grown by two entries. This rebuilds the snapshot on every call, and Update calls it each
  // frame while a request is pending.
  return board && !board->stacks.empty() && Same(ToTubes(Snapshot(*board)), requestBoard_) &&
         History(*board) == requestHistory_;
}

void SolverHelper::PollFallback() {
  if (phase_ != Phase::Deciding) return;
  std::optional<HintFallback::Answer> answer = fallback_->TakeAnswer();
  if (!answer) return;
  // Never an answer on a board it was not worked out for.
  if (answer->id != requestId_ || !RequestStillFits()) {
    engine::Debug::Log("Hint: an answer for another board was dropped");
    phase_ = Phase::Idle;
    return;
  }
  switch (answer->verdict) {
    case HintFallback::Verdict::Winnable: {
      // The whole plan is kept though only its first pour is shown, so following the hint leads to
      // a position PlannedMove knows. A Winnable answer must hold at least one pour for front() to
      // be valid; a sorted board comes as Won instead.
      RememberPlan(requestBoard_, answer->plan);
      const ExactSolver::Pour& first = answer->plan.front();
      Deliver(Move(first.from, first.to));
      return;
    }
    case HintFallback::Verdict::Won:
      Refuse(HintVerdict{HintVerdict::Kind::Won, -1, "the board is sorted"});
      return;
    case HintFallback::Verdict::Unwinnable: {
      if (answer->undosToWinnable > 0) {
        Tubes back = requestBoard_;
        // Takes pours back newest first. With 10 entries in the history and undosToWinnable 2, k =
        // 1 reverts entry 9 and k = 2 entry 8, giving the board the rewind will end on. The plan
        // remembered from there can then serve a hint pressed after going back.
        for (int k = 1; k <= answer->undosToWinnable; ++k)
          HintFallback::Unpour(back, requestHistory_[requestHistory_.size() - size_t(k)]);
        RememberPlan(back, answer->planAfterUndos);
      }
      Refuse(HintVerdict{HintVerdict::Kind::Unwinnable, answer->undosToWinnable, answer->reason});
      return;
    }
    case HintFallback::Verdict::Unknown:
      Refuse(HintVerdict{HintVerdict::Kind::Unknown, -1, answer->reason});
      return;
    case HintFallback::Verdict::Cancelled:
      // A cancelled job shows no popup and stores no verdict; the next press starts afresh.
      phase_ = Phase::Idle;
      return;
  }
}

void SolverHelper::Deliver(const Move& hint) {
  phase_ = Phase::Idle;
  // Puts the previous move text back, or clears kThinking when there was none, before nextMove
  // decides whether to write the new one.
  SetText(_nextMove);
  nextMove(hint.ToString());
  move = hint;
  hintShown_ = true;
  showHintArrows.Invoke(hint);
  // The new count is stored before hintsCountChanged, so listeners read the reduced value: 3
  // becomes 2, and 0 stays 0.
  GameSettings::CurrentHintsCount(std::max(0, GameSettings::CurrentHintsCount() - 1));
  hintsCountChanged.Invoke();
}

void SolverHelper::Refuse(const HintVerdict& verdict) {
  phase_ = Phase::Idle;
  SetText(_nextMove);
  // PollSearch may pass *lastVerdict_ itself, in which case this assigns the value to itself and
  // changes nothing.
  lastVerdict_ = verdict;
  verdictBoard_ = requestBoard_;
  verdictHistory_ = requestHistory_;
  engine::Debug::Log(std::string("Hint: no move (") + KindName(verdict.kind) +
                     (verdict.reason.empty() ? "" : ": " + verdict.reason) + ")");
  // Raised last, with the phase Idle and the verdict, board and history stored, so a listener can
  // already ask CanUndoToWinnable whether to offer the way back.
  openHintsPopup.Invoke(verdict);
}

void SolverHelper::OnBoardChanged(const char* why) {
  hintShown_ = false;  // the game screen hides the arrows with every change of the board
  // Handles only Searching and Deciding, which is why a rewind is ended separately below.
  CancelRequest(why);
  if (phase_ == Phase::Rewinding) {
    engine::Debug::LogWarning(std::string("Going back to a winnable position stopped: ") + why);
    EndRewind(false);
  }
}

void SolverHelper::CancelRequest(const char* why) {
  // Raised even when nothing is pending, so an answer that carries an older number can never
  // match.
  ++requestId_;
  if (solver) {
    solver->Abort();
    // Dropping the reference at once means PollSearch does not see the aborted search.
    solver.reset();
  }
  if (phase_ == Phase::Searching || phase_ == Phase::Deciding) {
    fallback_->Cancel();
    engine::Debug::Log(std::string("Hint request dropped: ") + why);
    phase_ = Phase::Idle;
  }
}

// --- remembered plans ----------------------------------------------------------------------------

void SolverHelper::RememberPlan(const Tubes& start, const Pours& pours) {
  plan_.clear();
  Tubes board = start;
  for (const ExactSolver::Pour& pour : pours) {
    // Each step pairs a board with the pour to make from it, so the copy is taken before ApplyPour
    // changes it. A plan of 5 pours gives 5 steps; the sorted board at its end is not stored.
    plan_.push_back(PlanStep{board, Move(pour.from, pour.to)});
    if (ExactSolver::ApplyPour(board, pour.from, pour.to) == 0) break;  // cannot happen for a real plan
  }
}

std::optional<Move> SolverHelper::PlannedMove(const Tubes& board) const {
  for (const PlanStep& step : plan_)
    if (Same(step.board, board)) return step.move;
  return std::nullopt;
}

// --- going back to a winnable position ------------------------------------------------------------

bool SolverHelper::CanUndoToWinnable() const {
  if (phase_ != Phase::Idle || !lastVerdict_ || lastVerdict_->kind != HintVerdict::Kind::Unwinnable ||
      lastVerdict_->undosToWinnable <= 0)
    return false;
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board || board->levelCompleted || !board->CanDoAnyAction()) return false;
  // The tubes and history must be those of the verdict, since its undo count means nothing from
  // another position. The size test makes sure there are enough pours to take back.
  return Same(ToTubes(Snapshot(*board)), verdictBoard_) && History(*board) == verdictHistory_ &&
         verdictHistory_.size() >= size_t(lastVerdict_->undosToWinnable);
}

bool SolverHelper::UndoToWinnable() {
  if (!CanUndoToWinnable()) {
    engine::Debug::LogWarning("Undo to a winnable position: there is no way back that fits this board");
    return false;
  }
  GameplayManager* board = GameplayManager::Instance.get();
  // The undos would put a lifted run back themselves, as a tap; it goes down before the way back.
  if (StackObject* selected = board->selectedStack.get()) board->SelectStack(selected);
  phase_ = Phase::Rewinding;
  rewindTotal_ = lastVerdict_->undosToWinnable;
  rewindDone_ = 0;
  rewindHistoryLeft_ = board->LevelMovementActionMappings.size();
  // Taps would interleave with the undos; the board takes none until it stands where it should.
  board->AllStackCollidersStatus(false);
  // Raised before the first step so that listeners know the total before any rewindUndone arrives.
  // The first undo is tried at once, the rest from Update.
  rewindStarted.Invoke(rewindTotal_);
  StepRewind();
  return true;
}

void SolverHelper::StepRewind() {
  if (phase_ != Phase::Rewinding) return;
  GameplayManager* board = GameplayManager::Instance.get();
  // A history size other than the expected one means something else poured or undid, so the
  // remaining count no longer leads to the intended position.
  if (!board || board->levelCompleted || board->LevelMovementActionMappings.size() != rewindHistoryLeft_) {
    EndRewind(false);
    return;
  }
  // The finish test comes after this wait, so rewindFinished(true) is raised only once the last
  // undo has come to rest.
  if (!AutoPlayer::BoardIdle() || board->IsInvoking("UndoBehaviour")) return;
  if (rewindDone_ >= rewindTotal_) {
    EndRewind(true);
    return;
  }
  undoing_ = true;
  board->UndoBehaviour();
  undoing_ = false;
  // An undo that took effect shortens the history by one. With 12 expected, a size of 11 gives 11
  // + 1 = 12 and counts; a size still at 12 gives 13 and does not. The postponed call is cancelled
  // because it would run later with undoing_ false and stop the rewind.
  if (board->LevelMovementActionMappings.size() + 1 != rewindHistoryLeft_) {
    // The board put the undo off (or refused it); the next frame tries again once it is idle.
    board->CancelInvoke("UndoBehaviour");
    return;
  }
  --rewindHistoryLeft_;
  ++rewindDone_;
  rewindUndone.Invoke(rewindDone_, rewindTotal_);
}

void SolverHelper::EndRewind(bool completed) {
  // Idle comes first so that a listener of rewindFinished may start a new request.
  phase_ = Phase::Idle;
  if (GameplayManager* board = GameplayManager::Instance.get(); board && !board->levelCompleted)
    board->AllStackCollidersStatus(true);
  // A completed rewind has left the lost position, so its verdict is spent. After an interrupted
  // one it stays, and CanUndoToWinnable still checks it against the board.
  if (completed) lastVerdict_.reset();
  rewindFinished.Invoke(completed);
}

// --- texts ----------------------------------------------------------------------------------------

std::string SolverHelper::VerdictText(const HintVerdict& verdict) {
  const engine::StringTable table = engine::Localization::GetTable("Map");
  switch (verdict.kind) {
    case HintVerdict::Kind::Unwinnable:
      // An undo count of 3 picks the text that offers going back and passes "3" to it; -1 picks
      // the one that suggests a restart.
      if (verdict.undosToWinnable > 0)
        return table.GetLocalizedString("HintLostGoBack", {std::to_string(verdict.undosToWinnable)});
      return table.GetLocalizedString("HintLostRestart");
    case HintVerdict::Kind::Won:
      return table.GetLocalizedString("HintSorted");
    case HintVerdict::Kind::Unknown:
      break;
  }
  return table.GetLocalizedString("HintCantTell");
}

const char* SolverHelper::PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Idle:
      return "idle";
    case Phase::Searching:
      return "searching";
    case Phase::Deciding:
      return "deciding";
    case Phase::Rewinding:
      return "rewinding";
  }
  // Reached only by a value outside the enum. With no default case, compilers that warn about
  // unhandled enumerators can point out a newly added phase.
  return "idle";
}

const char* SolverHelper::KindName(HintVerdict::Kind kind) {
  switch (kind) {
    case HintVerdict::Kind::Unknown:
      return "unknown";
    case HintVerdict::Kind::Unwinnable:
      return "unwinnable";
    case HintVerdict::Kind::Won:
      return "won";
  }
  return "unknown";
}

// --- the board as the solvers see it --------------------------------------------------------------

std::vector<TubeSnapshot> SolverHelper::Snapshot(const GameplayManager& board) {
  std::vector<TubeSnapshot> out;
  out.reserve(board.stacks.size());
  const StackObject* selected = board.selectedStack.get();
  for (const auto& ref : board.stacks) {
    TubeSnapshot tube;
    const StackObject* stack = ref.get();
    if (!stack) {
      // A missing stack still takes up a slot, so tube indices in the snapshot match those of
      // board.stacks.
      out.push_back(std::move(tube));
      continue;
    }
    tube.limit = stack->limit;
    for (const auto& ball : stack->balls)
      if (ball) tube.balls.push_back(ball->BallColor);
    // A lifted run still belongs to its tube (top ball first in the list).
    if (stack == selected)
      for (auto it = stack->SelectedBalls.rbegin(); it != stack->SelectedBalls.rend(); ++it)
        if (*it && !Contains(stack->balls, it->get())) tube.balls.push_back((*it)->BallColor);
    // Balls of a pour still to land count as landed.
    for (const auto& ball : stack->BallsToMove)
      if (ball && !Contains(stack->balls, ball.get())) tube.balls.push_back(ball->BallColor);
    out.push_back(std::move(tube));
  }
  return out;
}

SolverHelper::Tubes SolverHelper::ToTubes(const std::vector<TubeSnapshot>& snapshot) {
  Tubes out;
  out.reserve(snapshot.size());
  for (const TubeSnapshot& s : snapshot) {
    ExactSolver::Tube t;
    t.capacity = s.limit;
    // Colours become plain integers, in the same order as in the snapshot.
    for (BallColor c : s.balls) t.balls.push_back(static_cast<int>(c));
    out.push_back(std::move(t));
  }
  return out;
}

SolverHelper::Pours SolverHelper::History(const GameplayManager& board) {
  Pours out;
  out.reserve(board.LevelMovementActionMappings.size());
  for (const LevelMovementActionMapping& m : board.LevelMovementActionMappings) {
    const int from = board.IndexOfStack(m.MoveFrom.get());
    const int to = board.IndexOfStack(m.MoveTo.get());
    if (from < 0 || to < 0)
      out.push_back({-1, -1, 0});
    else
      out.push_back({from, to, m.BallsCount});
  }
  return out;
}

// Strict equality by position: the same tubes in another order count as different, because moves
// and history name tubes by index.
bool SolverHelper::Same(const Tubes& a, const Tubes& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].capacity != b[i].capacity || a[i].balls != b[i].balls) return false;
  return true;
}

// --- dump -----------------------------------------------------------------------------------------

void SolverHelper::DumpSummary(nlohmann::json& out) const {
  out["phase"] = PhaseName(phase_);
  out["pendingRequest"] = phase_ == Phase::Searching || phase_ == Phase::Deciding;
  out["fallbackRunning"] = fallbackRunning();
  out["nextMove"] = _nextMove;
  out["changeTextFlag"] = changeTextFlag;
  if (move)
    out["lastMove"] = {{"from", move->fromIndex}, {"to", move->toIndex}};
  else
    out["lastMove"] = nullptr;
  out["hintShown"] = HintShowing();
  out["hintsCount"] = GameSettings::CurrentHintsCount();
  if (lastVerdict_) {
    out["verdict"] = {{"kind", KindName(lastVerdict_->kind)},
                      {"undosToWinnable", lastVerdict_->undosToWinnable},
                      {"reason", lastVerdict_->reason}};
  } else {
    out["verdict"] = nullptr;
  }
  out["canUndoToWinnable"] = CanUndoToWinnable();
  if (phase_ == Phase::Rewinding) out["rewind"] = {{"done", rewindDone_}, {"total", rewindTotal_}};
  out["rememberedPlan"] = plan_.size();
}
