// The hint button on the real board: a press searches the board as it stands, a delivered hint
// spends one hint, a refused one spends nothing, and when the quick search gives up the exact solver
// decides off the frame thread whether the position can still be won (and how many undos lead back
// to one that can). Answers for a board that has moved on are never used.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "puzzle/ExactSolver.h"
#include "puzzle/HexHelper.h"
#include "puzzle/Solver.h"
#include "puzzle/State.h"
#include "tests/board/StackSceneFixture.h"
#include "ui/SolverHelper.h"

namespace {

using Kind = SolverHelper::HintVerdict::Kind;
using Phase = SolverHelper::Phase;

// Winnable after the first two pours of kLostWalk, lost after the third and the fourth: from the end
// of the walk, two undos lead back to a position that can be won.
const char* const kLostLevel = "[[3,3,1,3],[2,3,1,2],[2,1,2,1],[]]";
const std::vector<std::pair<int, int>> kLostWalk = {{1, 3}, {2, 1}, {2, 3}, {1, 2}};
// Lost from the start, with tens of thousands of positions to go through before that is proved.
const char* const kSlowLostLevel =
    "[[1,4,3,2],[8,10,2,5],[5,8,4,5],[5,4,6,7],[2,11,11,9],[9,10,10,7],[6,1,9,3],[8,4,2,6],[1,8,3,1],"
    "[7,10,7,11],[11,6,9,3],[0],[0],[0]]";

int ThreadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

class SolverHelperTest : public StackSceneFixture {
 protected:
  // Level 1 of path 0 (no placeholder tube, no lives spent) is `line`.
  void Play(const std::string& line) {
    UseLevels("Levels", std::vector<std::string>(3, line));
    Open(0, 1);
    SolverHelper::RegisterScriptCommands();
    // The component alone, heard by this test only: the scene's own, wired to the game screen, goes.
    if (engine::GameObject* wired = engine::GameObject::Find(SolverHelper::kTemplateName))
      engine::Engine::Current().DestroyImmediate(wired);
    helper = SolverHelper::Build();
    helper->openExtraHintsPopup.AddListener([this] { ++extraHintsPopups; });
    helper->showHintArrows.AddListener([this](const Move& m) { arrows.push_back(m); });
    helper->hintsCountChanged.AddListener([this] { ++countChanges; });
    helper->openHintsPopup.AddListener([this](const SolverHelper::HintVerdict& v) { verdicts.push_back(v); });
    Frames(1);
  }

  // The hint button, then frames until the request is answered (the workers run in real time).
  void Press() {
    helper->ActivateMoveHelper();
    Answer();
  }
  void Answer() {
    for (int k = 0; k < 20000 && helper->phase() != Phase::Idle; ++k) {
      Frames(1);
      if (helper->phase() != Phase::Idle) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(helper->phase(), Phase::Idle);
  }
  void TapPour(int from, int to) {
    Tap(from);
    Tap(to);
  }
  // Frames until the exact solver has been handed the request.
  void UntilDeciding() {
    for (int k = 0; k < 20000 && helper->phase() == Phase::Searching; ++k) {
      Frames(1);
      if (helper->phase() == Phase::Searching) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(helper->phase(), Phase::Deciding);
  }

  std::vector<ExactSolver::Tube> ExactBoard() const {
    std::vector<ExactSolver::Tube> out;
    for (int i = 0; i < TubeCount(); ++i) out.push_back({Tube(i)->limit, Colors(i)});
    return out;
  }
  bool Winnable(const std::vector<ExactSolver::Tube>& tubes) const {
    ExactSolver::Limits limits;
    limits.targetPours = 10'000;
    return ExactSolver(limits).Solve(tubes, gm()->LevelCapacity()).Solved();
  }

  // Makes the quick search give up on the board as it stands: its black list for this level holds
  // the position, as after an earlier search on the level backed off from it.
  void BlackListBoard() {
    std::vector<int32_t> packed, sizes;
    for (int i = 0; i < TubeCount(); ++i) {
      int32_t p = 0;
      for (int c : Colors(i)) p = HexHelper::PushDigit(p, c);
      packed.push_back(p);
      sizes.push_back(Tube(i)->limit);
    }
    // A search under the level's key makes the shared lists belong to this level.
    Solver claim({1}, {4}, helper->GetLevelKey().Value(), Solver::Mode::Inline);
    Solver::AddToBlackList(State(packed, sizes));
    Solver probe(packed, sizes, helper->GetLevelKey().Value(), Solver::Mode::Inline);
    ASSERT_FALSE(probe.hasSolution());
    ASSERT_TRUE(Winnable(ExactBoard()));
  }

  nlohmann::json Summary() const {
    nlohmann::json out;
    helper->DumpSummary(out);
    return out;
  }

  SolverHelper* helper = nullptr;
  int extraHintsPopups = 0;
  int countChanges = 0;
  std::vector<Move> arrows;
  std::vector<SolverHelper::HintVerdict> verdicts;
};

TEST_F(SolverHelperTest, TheLastHintLeavesNoneAndTheNextPressAsksForMore) {
  Play("[[1,1,2,2],[2,2,1,1],[],[]]");
  ASSERT_FALSE(helper->text->gameObject()->activeSelf());
  ASSERT_FALSE(helper->image->gameObject()->activeSelf());
  GameSettings::CurrentHintsCount(1);

  helper->ActivateMoveHelper();
  EXPECT_EQ(helper->text->text(), SolverHelper::kThinking);
  Answer();
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 0);
  EXPECT_EQ(countChanges, 1);
  EXPECT_EQ(helper->move, arrows[0]);
  EXPECT_EQ(helper->nextMove(), arrows[0].ToString());
  EXPECT_EQ(helper->text->text(), arrows[0].ToString());
  EXPECT_TRUE(verdicts.empty());
  // The hint is the first pour of a way to win.
  std::vector<ExactSolver::Tube> after = ExactBoard();
  ASSERT_GT(ExactSolver::ApplyPour(after, arrows[0].fromIndex, arrows[0].toIndex), 0);
  EXPECT_TRUE(Winnable(after));

  // While the arrows show the button does nothing at all.
  Press();
  EXPECT_EQ(arrows.size(), 1u);
  EXPECT_EQ(extraHintsPopups, 0);

  // A tap hides them; with no hints left the next press offers more and starts no search. The tap
  // selected a tube, and the press put its balls back first.
  Tap(0);
  ASSERT_FALSE(LiftedColors(0).empty());
  helper->ActivateMoveHelper();
  EXPECT_EQ(extraHintsPopups, 1);
  EXPECT_EQ(helper->solver, nullptr);
  EXPECT_EQ(helper->phase(), Phase::Idle);
  EXPECT_TRUE(LiftedColors(0).empty());
  EXPECT_EQ(gm()->selectedStack.get(), nullptr);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 0);
}

TEST_F(SolverHelperTest, APressWithATubeSelectedPutsItsBallsBackThenHints) {
  Play("[[1,1,2,2],[2,2,1,1],[],[]]");
  const auto before = Board();
  Tap(1);
  ASSERT_EQ(LiftedColors(1), (std::vector<int>{1, 1}));
  bool activeAsked = false;
  helper->isHintActive = [&] {
    activeAsked = true;
    return false;
  };
  Press();
  EXPECT_TRUE(activeAsked);
  EXPECT_TRUE(LiftedColors(1).empty());
  EXPECT_EQ(gm()->selectedStack.get(), nullptr);
  EXPECT_EQ(Board(), before);
  EXPECT_EQ(arrows.size(), 1u);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 2);

  // The game screen says the arrows show: the button does nothing.
  helper->isHintActive = [] { return true; };
  Press();
  EXPECT_EQ(arrows.size(), 1u);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 2);
}

TEST_F(SolverHelperTest, TheHintTutorialEndsWithThePress) {
  Play("[[1,1,2,2],[2,2,1,1],[],[]]");
  int finished = 0, hidden = 0;
  helper->checkIfHintTutorial = [] { return true; };
  helper->onFinishHintTutorial = [&] { ++finished; };
  helper->disableInGameTut.AddListener([&] { ++hidden; });
  Press();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(arrows.size(), 1u);
}

// Positions with no move to give: nothing is spent, and the popup hears why.
struct NoMoveCase {
  const char* name;
  const char* level;
  bool exactFallback;
  Kind kind;
  size_t maxStates = HintFallback::Budget{}.maxStates;
};
void PrintTo(const NoMoveCase& c, std::ostream* os) {
  *os << c.name;
}

class SolverHelperNoMoveTest : public SolverHelperTest, public ::testing::WithParamInterface<NoMoveCase> {};

TEST_P(SolverHelperNoMoveTest, SpendsNothing) {
  Play(GetParam().level);
  helper->exactFallback = GetParam().exactFallback;
  helper->fallbackBudget.maxStates = GetParam().maxStates;
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    Press();
    ASSERT_EQ(verdicts.size(), size_t(press + 1));
    EXPECT_EQ(verdicts.back().kind, GetParam().kind);
    EXPECT_EQ(verdicts.back().undosToWinnable, -1);
  }
  EXPECT_TRUE(arrows.empty());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 3);
  EXPECT_EQ(countChanges, 0);
  EXPECT_FALSE(helper->CanUndoToWinnable());
  EXPECT_FALSE(helper->UndoToWinnable());
  // Every verdict has a translated text; none shows its key.
  const std::string text = SolverHelper::VerdictText(verdicts.back());
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find("Hint"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, SolverHelperNoMoveTest,
    ::testing::Values(NoMoveCase{"Sorted", "[[1,1,1,1],[2,2,2,2],[]]", true, Kind::Won},
                      NoMoveCase{"SortedSearchOnly", "[[1,1,1,1],[2,2,2,2],[]]", false, Kind::Unknown},
                      NoMoveCase{"Stuck", "[[1,2,1,2],[2,1,2,1]]", true, Kind::Unwinnable},
                      NoMoveCase{"StuckSearchOnly", "[[1,2,1,2],[2,1,2,1]]", false, Kind::Unknown},
                      // The budget runs out long before the proof: it cannot tell.
                      NoMoveCase{"OutOfBudget", kSlowLostLevel, true, Kind::Unknown, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SolverHelperTest, TheExactSolverHintsWhereTheQuickSearchGivesUp) {
  Play("[[1,1,2,2],[2,2,1,1],[3,3,3],[3],[]]");
  BlackListBoard();
  Press();
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_TRUE(verdicts.empty());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 2);
  std::vector<ExactSolver::Tube> after = ExactBoard();
  ASSERT_GT(ExactSolver::ApplyPour(after, arrows[0].fromIndex, arrows[0].toIndex), 0);
  EXPECT_TRUE(Winnable(after));
  EXPECT_GT(Summary()["rememberedPlan"].get<int>(), 0);

  // Following it and asking again on a position the quick search gave up on too: the rest of the
  // way found before answers.
  TapPour(arrows[0].fromIndex, arrows[0].toIndex);
  BlackListBoard();
  Press();
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 1);
  after = ExactBoard();
  ASSERT_GT(ExactSolver::ApplyPour(after, arrows[1].fromIndex, arrows[1].toIndex), 0);
  EXPECT_TRUE(Winnable(after));
}

TEST_F(SolverHelperTest, ALostPositionOffersTheUndosBackToOneThatCanBeWon) {
  Play(kLostLevel);
  std::vector<std::vector<int>> winnableBoard;
  for (size_t k = 0; k < kLostWalk.size(); ++k) {
    TapPour(kLostWalk[k].first, kLostWalk[k].second);
    if (k == 1) winnableBoard = Board();
  }
  ASSERT_EQ(History().size(), 4u);
  ASSERT_FALSE(Winnable(ExactBoard()));

  Press();
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_EQ(verdicts[0].kind, Kind::Unwinnable);
  EXPECT_EQ(verdicts[0].undosToWinnable, 2);
  EXPECT_TRUE(arrows.empty());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 3);
  EXPECT_NE(SolverHelper::VerdictText(verdicts[0]).find('2'), std::string::npos);
  nlohmann::json summary = Summary();
  EXPECT_EQ(summary["verdict"]["kind"], "unwinnable");
  EXPECT_EQ(summary["verdict"]["undosToWinnable"], 2);
  EXPECT_EQ(summary["fallbackRunning"], false);
  EXPECT_EQ(summary["canUndoToWinnable"], true);

  // A selection put back changes nothing: the way back still fits.
  Tap(0);
  Tap(0);
  ASSERT_TRUE(helper->CanUndoToWinnable());

  std::vector<int> started;
  std::vector<std::pair<int, int>> steps;
  std::vector<bool> finished;
  helper->rewindStarted.AddListener([&](int n) { started.push_back(n); });
  helper->rewindUndone.AddListener([&](int done, int total) { steps.emplace_back(done, total); });
  helper->rewindFinished.AddListener([&](bool ok) { finished.push_back(ok); });
  ASSERT_TRUE(helper->UndoToWinnable());
  EXPECT_EQ(Summary()["phase"], "rewinding");
  EXPECT_FALSE(InputManager::instance->_isActive);
  for (int k = 0; k < 2000 && finished.empty(); ++k) Frames(1);
  Settle();
  EXPECT_EQ(started, (std::vector<int>{2}));
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(finished, (std::vector<bool>{true}));
  EXPECT_EQ(Board(), winnableBoard);
  EXPECT_EQ(History().size(), 2u);
  EXPECT_TRUE(InputManager::instance->_isActive);
  EXPECT_FALSE(helper->CanUndoToWinnable());

  // From there a hint comes, and it is spent as any hint.
  Press();
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 2);
}

TEST_F(SolverHelperTest, AWaitingFrameAnswersOnAFixedFrame) {
  Play(kLostLevel);
  for (auto [from, to] : kLostWalk) TapPour(from, to);
  helper->answersOnNextFrame = true;
  helper->ActivateMoveHelper();
  Frames(1);  // the search has ended without a move: the exact solver has the request
  EXPECT_EQ(helper->phase(), Phase::Deciding);
  EXPECT_TRUE(verdicts.empty());
  Frames(1);
  EXPECT_EQ(helper->phase(), Phase::Idle);
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_EQ(verdicts[0].undosToWinnable, 2);
}

TEST_F(SolverHelperTest, AWayBackNoLongerFitsOnceTheBoardMoves) {
  Play(kLostLevel);
  for (auto [from, to] : kLostWalk) TapPour(from, to);
  Run("hint");  // the automation's press
  Answer();
  ASSERT_EQ(verdicts.size(), 1u);
  ASSERT_TRUE(helper->CanUndoToWinnable());
  gm()->UndoBehaviour();
  Settle();
  EXPECT_FALSE(helper->CanUndoToWinnable());
  Run("hint-back\nframes 30");
  EXPECT_EQ(helper->phase(), Phase::Idle);
  EXPECT_EQ(History().size(), 3u);
}

// What may happen while the exact solver works: each drops the request, and its answer is ignored.
struct InterruptCase {
  const char* name;
  void (*act)(GameplayManager&);
};
void PrintTo(const InterruptCase& c, std::ostream* os) {
  *os << c.name;
}

class SolverHelperInterruptTest : public SolverHelperTest,
                                  public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(SolverHelperInterruptTest, TheAnswerIsIgnored) {
  Play(kLostLevel);
  for (auto [from, to] : kLostWalk) TapPour(from, to);
  helper->ActivateMoveHelper();
  UntilDeciding();
  GetParam().act(*gm());
  Frames(1);  // a board cleared without an event is noticed on the next frame
  EXPECT_FALSE(helper->fallbackRunning());
  for (int k = 0; k < 100; ++k) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Settle();
  EXPECT_EQ(helper->phase(), Phase::Idle);
  EXPECT_TRUE(verdicts.empty());
  EXPECT_TRUE(arrows.empty());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 3);
  EXPECT_EQ(Summary()["pendingRequest"], false);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SolverHelperInterruptTest,
    ::testing::Values(InterruptCase{"Restart", [](GameplayManager& gm) { gm.Restart(); }},
                      InterruptCase{"NewLevel", [](GameplayManager& gm) { gm.LoadCurrentLevel(false); }},
                      InterruptCase{"Undo", [](GameplayManager& gm) { gm.UndoBehaviour(); }},
                      InterruptCase{"Tap", [](GameplayManager& gm) { gm.SelectStack(gm.stacks[0].get()); }},
                      InterruptCase{"BackToTheStartScreen",
                                    [](GameplayManager& gm) { gm.ClearCurrentLevel(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SolverHelperTest, ABoardClearedDuringTheSearchGetsNoPopup) {
  Play(kLostLevel);
  helper->exactFallback = false;  // a search that ends without a move would open the popup at once
  helper->ActivateMoveHelper();
  gm()->ClearCurrentLevel();  // the start screen: no level event, and the search is cut short
  Answer();
  EXPECT_TRUE(verdicts.empty());
  EXPECT_TRUE(arrows.empty());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 3);
}

TEST_F(SolverHelperTest, AfterARestartTheNewBoardGetsItsOwnAnswer) {
  Play(kLostLevel);
  for (auto [from, to] : kLostWalk) TapPour(from, to);
  helper->ActivateMoveHelper();
  UntilDeciding();
  gm()->Restart();
  Seconds(0.2);
  Press();
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_TRUE(verdicts.empty());
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 2);
}

TEST_F(SolverHelperTest, DestroyingTheHelperStopsItsWorker) {
  // The exact solver is still at work when the helper goes.
  Play(kSlowLostLevel);
  const int threads = ThreadCount();
  helper->fallbackBudget.total = std::chrono::minutes(5);
  helper->fallbackBudget.perPosition = std::chrono::minutes(5);
  helper->ActivateMoveHelper();
  UntilDeciding();
  ASSERT_TRUE(helper->fallbackRunning());
  engine::Destroy(helper->gameObject());
  Frames(2);
  helper = nullptr;
  EXPECT_LE(ThreadCount(), threads);
  for (int k = 0; k < 20; ++k) Frames(1);
  EXPECT_TRUE(verdicts.empty());
  EXPECT_TRUE(arrows.empty());
}

}  // namespace
