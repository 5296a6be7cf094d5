#include "puzzle/Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "puzzle/Level.h"
#include "tests/puzzle/PuzzleTestSupport.h"

namespace {

using puzzletest::Child;
using puzzletest::First;
using puzzletest::LogCapture;
using puzzletest::Pack;

// A board the search gives up on after looking around (it backs off from every line).
const std::vector<int32_t> kStuck = {0x3221, 0x3211, 0x3321, 0};
// Three colours, two empty tubes: a few moves to win.
const std::vector<int32_t> kThreeColours = {Pack({1, 2, 3, 1}), Pack({2, 3, 1, 2}), Pack({3, 1, 2, 3}), 0, 0};

std::vector<int32_t> Fours(size_t count) {
  return std::vector<int32_t>(count, 4);
}

// The shared lists outlive every solver, so each test starts from empty lists and its own keys.
class SolverTest : public testing::Test {
 protected:
  void SetUp() override { Solver::ClearBlackList(); }

  static int NewKey() {
    static int next = 50000;
    return ++next;
  }

  static std::unique_ptr<Solver> Solve(const std::vector<int32_t>& tubes, int key,
                                       Solver::Mode mode = Solver::Mode::Inline) {
    return std::make_unique<Solver>(tubes, Fours(tubes.size()), key, mode);
  }

  static std::vector<int32_t> Apply(const std::vector<int32_t>& tubes, const Move& move) {
    const StatePtr next = Child(First(tubes, 4), move.fromIndex, move.toIndex);
    return {next->tubes().begin(), next->tubes().end()};
  }
};

TEST_F(SolverTest, OneMoveFromWinningGivesThatMove) {
  const std::vector<int32_t> board = {Pack({1, 1, 1, 1}), Pack({2, 2, 2}), Pack({2}), 0};
  const auto solver = Solve(board, NewKey());
  ASSERT_TRUE(solver->isDone());
  ASSERT_TRUE(solver->hasSolution());
  // Both pours between the two Blue tubes win; the search meets the one out of tube 2 first.
  EXPECT_EQ(Move(1, 2), *solver->firstMove());
  EXPECT_TRUE(First(Apply(board, *solver->firstMove()), 4)->didWin());
}

TEST_F(SolverTest, SortedBoardGivesNoMove) {
  const auto solver = Solve({Pack({1, 1, 1, 1}), 0, Pack({3, 3, 3, 3})}, NewKey());
  EXPECT_TRUE(solver->isDone());
  EXPECT_FALSE(solver->hasSolution());
  EXPECT_FALSE(solver->firstMove().has_value());
  EXPECT_EQ(0u, solver->statesVisited());
}

TEST_F(SolverTest, FollowingHintsWinsAndLaterHintsComeFromTheRememberedPath) {
  const int key = NewKey();
  std::vector<int32_t> board = kThreeColours;
  const auto first = Solve(board, key);
  ASSERT_TRUE(first->hasSolution());
  EXPECT_GT(first->statesVisited(), 0u);
  EXPECT_GT(Solver::WinningStatesCount(), 0u);
  board = Apply(board, *first->firstMove());

  std::mt19937 random(1);
  for (int step = 0; step < 40 && !First(board, 4)->didWin(); ++step) {
    // The player's board may list the tubes in any order; the hint follows the tubes.
    std::shuffle(board.begin(), board.end(), random);
    const auto next = Solve(board, key);
    ASSERT_TRUE(next->hasSolution()) << "step " << step;
    EXPECT_EQ(0u, next->statesVisited()) << "step " << step << ": answered without a lookup";
    ASSERT_TRUE(First(board, 4)->CanMove(*next->firstMove()));
    board = Apply(board, *next->firstMove());
  }
  EXPECT_TRUE(First(board, 4)->didWin());
}

TEST_F(SolverTest, FailedPositionAnswersAtOnceTheSecondTime) {
  const int key = NewKey();
  const auto first = Solve(kStuck, key);
  ASSERT_FALSE(first->hasSolution());
  EXPECT_GT(first->statesVisited(), 0u);
  EXPECT_TRUE(Solver::IsBlackList(*First(kStuck, 4)));
  const size_t listed = Solver::BlackListCount();

  std::vector<int32_t> reordered = kStuck;
  std::reverse(reordered.begin(), reordered.end());
  const auto again = Solve(reordered, key);
  EXPECT_TRUE(again->isDone());
  EXPECT_FALSE(again->hasSolution());
  EXPECT_EQ(0u, again->statesVisited());
  EXPECT_EQ(listed, Solver::BlackListCount());
}

TEST_F(SolverTest, LevelKeyCombinesLevelPathAndExtraTube) {
  EXPECT_EQ(12 + 1000, (LevelKey{12, 1, false}.Value()));
  EXPECT_EQ(3 + 10000, (LevelKey{3, 0, true}.Value()));
  EXPECT_EQ(7 + 4000 + 10000, (LevelKey{7, 4, true}.Value()));
}

TEST_F(SolverTest, AnotherLevelKeyForgetsTheLists) {
  const LevelKey base{5, 2, false};
  const LevelKey others[] = {{6, 2, false}, {5, 3, false}, {5, 2, true}};
  const std::vector<int32_t> sorted = {Pack({1, 1, 1, 1}), 0};
  for (const LevelKey& other : others) {
    Solve(kStuck, base.Value());
    Solve(kThreeColours, base.Value());
    ASSERT_GT(Solver::BlackListCount(), 0u);
    ASSERT_GT(Solver::WinningStatesCount(), 0u);
    // The same key keeps both lists.
    Solve(sorted, base.Value());
    EXPECT_GT(Solver::BlackListCount(), 0u);
    EXPECT_GT(Solver::WinningStatesCount(), 0u);

    Solve(sorted, other.Value());
    EXPECT_EQ(0u, Solver::BlackListCount());
    EXPECT_EQ(0u, Solver::WinningStatesCount());
    EXPECT_EQ(other.Value(), Solver::levelNumber());
    // The stuck board is searched again under the new key.
    EXPECT_GT(Solve(kStuck, other.Value())->statesVisited(), 0u);
    Solver::ClearBlackList();
  }
}

TEST_F(SolverTest, HardLimitStopsTheSearchForTheRestOfTheLevel) {
  const int key = NewKey();
  Solve({0}, key);  // claims the lists for this key
  // Fill the black list to one below the limit with positions of another board.
  for (int32_t i = 0; i < static_cast<int32_t>(Solver::blackListLimit) - 1; ++i) {
    Solver::AddToBlackList(*First({i, 0x7777777}, {7, 7}));
  }
  ASSERT_EQ(Solver::blackListLimit - 1, Solver::BlackListCount());

  LogCapture log;
  // A board without a legal move backs off from its first position at once.
  const std::vector<int32_t> noMoves = {Pack({1, 2, 1, 2}), Pack({2, 1, 2, 1})};
  EXPECT_FALSE(Solve(noMoves, key)->hasSolution());
  EXPECT_EQ(Solver::blackListLimit, Solver::BlackListCount());
  EXPECT_FALSE(log.Contains("hard limit"));

  EXPECT_FALSE(Solve(kStuck, key)->hasSolution());
  EXPECT_TRUE(log.Contains("hard limit"));
  EXPECT_EQ(Solver::blackListLimit + 1, Solver::BlackListCount());

  // From now on every search of this level stops at its first back-up.
  log.lines.clear();
  const std::vector<int32_t> alsoStuck = {0x3444, 0x1221, 0x1223, 0x4133, 0};
  const auto cut = Solve(alsoStuck, key);
  EXPECT_FALSE(cut->hasSolution());
  EXPECT_TRUE(log.Contains("hard limit"));
  EXPECT_EQ(Solver::blackListLimit + 2, Solver::BlackListCount());
  // Under its own key the same board is searched in full, and fails on its merits.
  const auto full = Solve(alsoStuck, NewKey());
  EXPECT_FALSE(full->hasSolution());
  EXPECT_GT(Solver::BlackListCount(), 1u);
}

TEST_F(SolverTest, SameBoardSameHint) {
  // Random boards of five colours in seven tubes; each is solved on a worker and inline, with fresh
  // lists each time, and must give one answer.
  std::mt19937 random(42);
  int answered = 0;
  for (int n = 0; n < 12; ++n) {
    std::vector<int32_t> balls;
    for (int32_t c = 1; c <= 5; ++c) balls.insert(balls.end(), 4, c);
    std::shuffle(balls.begin(), balls.end(), random);
    std::vector<int32_t> board(7, 0);
    for (size_t i = 0; i < balls.size(); ++i) board[i / 4] = HexHelper::PushDigit(board[i / 4], balls[i]);

    std::optional<Move> hints[3];
    for (int run = 0; run < 3; ++run) {
      const auto mode = run == 1 ? Solver::Mode::Worker : Solver::Mode::Inline;
      auto solver = Solve(board, NewKey(), mode);
      solver->Wait();
      ASSERT_TRUE(solver->isDone());
      hints[run] = solver->firstMove();
    }
    EXPECT_EQ(hints[0], hints[1]) << First(board, 4)->ToString();
    EXPECT_EQ(hints[0], hints[2]) << First(board, 4)->ToString();
    if (hints[0]) {
      ++answered;
      EXPECT_TRUE(First(board, 4)->CanMove(*hints[0]));
    }
  }
  EXPECT_GT(answered, 0);
}

TEST_F(SolverTest, CandidatesBeatTheBaseOnceEachOrAreASingleWin) {
  const StatePtr start = First(kThreeColours, 4);
  Solver solver({0}, {4}, NewKey(), Solver::Mode::Inline);
  const auto candidates = solver.GetAllValiedChildrens(start, start->value(), 0);
  ASSERT_TRUE(candidates.has_value());
  ASSERT_FALSE(candidates->empty());
  std::set<std::string> seen;
  for (const StatePtr& c : *candidates) {
    EXPECT_GT(c->value(), start->value());
    EXPECT_LE(c->MovesCount(), Solver::maxDepth);
    EXPECT_TRUE(seen.insert(c->hash()).second) << "twice: " << c->ToString();
    EXPECT_EQ(start, [&] {
      StatePtr s = c;
      while (s->Parent()) s = s->Parent();
      return s;
    }());
  }
  // At the look-ahead depth there is nothing more to see.
  EXPECT_TRUE(solver.GetAllValiedChildrens(start, start->value(), Solver::maxDepth)->empty());
  // Below the top, a position without a move is a dead end.
  const StatePtr stuck = First({Pack({1, 2, 1, 2}), Pack({2, 1, 2, 1})}, 4);
  EXPECT_FALSE(solver.GetAllValiedChildrens(stuck, 0, 1).has_value());
  EXPECT_TRUE(solver.GetAllValiedChildrens(stuck, 0, 0)->empty());
  // A win within reach is the whole answer.
  const StatePtr nearly = First({Pack({1, 1, 1}), Pack({2, 2, 2, 2}), Pack({1})}, 4);
  const auto win = solver.GetAllValiedChildrens(nearly, nearly->value(), 0);
  ASSERT_EQ(1u, win->size());
  EXPECT_TRUE(win->front()->didWin());
}

TEST_F(SolverTest, WideBoardsAreSolvedToTheEnd) {
  // Boards of more than 16 tubes keep their tubes on the heap and take the wide look-ahead records;
  // they must still lead to a win.
  for (const size_t width : {19u, 40u, 64u}) {
    std::vector<int32_t> board(width, 0);
    for (size_t i = 0; i < 16; ++i) board[i] = Pack({1, 1, 1, 1}) * (1 + static_cast<int32_t>(i % 8));
    // Two balls out of place give the first pours; a few random ones scramble the board.
    board[0] = Pack({1, 1, 1});
    board[16] = Pack({1});
    board[1] = Pack({2, 2, 2});
    board[17] = Pack({2});
    std::mt19937 random(static_cast<unsigned>(width));
    for (int step = 0; step < 6; ++step) {
      std::vector<Move> legal;
      const StatePtr now = First(board, 4);
      for (int32_t f = 0; f < static_cast<int32_t>(width); ++f) {
        for (int32_t t = 0; t < static_cast<int32_t>(width); ++t) {
          // Pours that would sort the board again are left out, so that there is a game to win.
          if (now->CanMove(Move(f, t)) && !State(now, Move(f, t)).didWin()) legal.emplace_back(f, t);
        }
      }
      if (legal.empty()) break;
      board = Apply(board, legal[random() % legal.size()]);
    }
    const int key = NewKey();
    ASSERT_FALSE(First(board, 4)->didWin()) << "width " << width;
    for (int step = 0; step < 60 && !First(board, 4)->didWin(); ++step) {
      const auto solver = Solve(board, key);
      ASSERT_TRUE(solver->hasSolution()) << "width " << width << " step " << step;
      ASSERT_TRUE(First(board, 4)->CanMove(*solver->firstMove()));
      board = Apply(board, *solver->firstMove());
    }
    EXPECT_TRUE(First(board, 4)->didWin()) << "width " << width;
  }
}

TEST_F(SolverTest, BoardsTheEncodingCannotHoldAreRefused) {
  struct Case {
    const char* name;
    std::vector<int32_t> tubes;
    std::vector<int32_t> sizes;
  };
  const Case cases[] = {
      {"NoTubes", {}, {}},
      {"CapacityAboveSeven", {Pack({1}), 0}, {9, 9}},
      {"CapacityZero", {Pack({1}), 0}, {0, 4}},
      {"FullerThanCapacity", {Pack({1, 1, 1, 1, 1}), 0}, {4, 4}},
      {"HoleInATube", {0x102, 0}, {4, 4}},
      {"Negative", {-1, 0}, {4, 4}},
      {"SizesMissing", {Pack({1}), 0}, {4}},
      {"MoreThan64Tubes", std::vector<int32_t>(65, 0), std::vector<int32_t>(65, 4)},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Solver solver(c.tubes, c.sizes, NewKey());
    EXPECT_TRUE(solver.isDone()) << c.name;
    EXPECT_FALSE(solver.hasSolution()) << c.name;
    ASSERT_EQ(1u, log.lines.size()) << c.name;
    EXPECT_EQ(0u, log.lines[0].find("Hint search refused")) << log.lines[0];
  }
}

// The hint component of the game, reduced to what the solver needs.
class FakeHost : public ISolverHost {
 public:
  LevelKey GetLevelKey() const override { return key; }
  void SetCurrentSolver(std::shared_ptr<Solver> s) override { current = std::move(s); }
  LevelKey key;
  std::shared_ptr<Solver> current;
};

std::vector<TubeSnapshot> Snapshot(const Level& level) {
  std::vector<TubeSnapshot> tubes;
  for (const auto& t : level.stackBalls) tubes.push_back({t.ballsMap, t.stackLimit});
  return tubes;
}

void WaitDone(const std::shared_ptr<Solver>& solver) {
  // The game polls once a frame; so does this, without a time limit of its own.
  while (!solver->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(SolverTest, LevelSolvePacksTheBoardAndHandsTheSolverToTheHost) {
  Level level("[[1,2,3,1],[2,3,1,2],[3,1,2,3],[0,0,0,0],[0,0,0,0]]");
  FakeHost host;
  host.key = {9, 1, false};
  const auto solver = level.Solve(Snapshot(level), host);
  EXPECT_EQ(solver, host.current);
  EXPECT_EQ(solver, level.solver);
  EXPECT_EQ(kThreeColours, level.puzzle);
  EXPECT_EQ(Fours(5), level.sizes);
  WaitDone(solver);
  EXPECT_TRUE(solver->hasSolution());
  EXPECT_EQ(host.key.Value(), Solver::levelNumber());

  // The next request reuses the arrays: the tubes are packed again, the capacities stay as made.
  auto tubes = Snapshot(level);
  tubes[0].balls.pop_back();
  tubes[3].balls.push_back(BallColor::Green);
  tubes[3].limit = 5;
  const auto second = level.Solve(tubes, host);
  EXPECT_EQ(Pack({1, 2, 3}), level.puzzle[0]);
  EXPECT_EQ(Pack({1}), level.puzzle[3]);
  EXPECT_EQ(Fours(5), level.sizes);
  WaitDone(second);
  // One tube more (the extra tube): both arrays are made anew.
  tubes.push_back({{}, 4});
  level.Solve(tubes, host);
  EXPECT_EQ(6u, level.puzzle.size());
  EXPECT_EQ((std::vector<int32_t>{4, 4, 4, 5, 4, 4}), level.sizes);
  WaitDone(host.current);
}

TEST_F(SolverTest, LevelSolveRefusesBallsThePackingCannotHold) {
  struct Case {
    const char* name;
    std::vector<TubeSnapshot> tubes;
  };
  const std::vector<BallColor> eight(8, BallColor::Blue);
  const Case cases[] = {
      {"NoneBall", {{{BallColor::Green, BallColor::None, BallColor::Blue}, 4}, {{}, 4}}},
      {"EightBalls", {{eight, 7}, {{}, 7}}},
      {"NineZeroCapacity", {{{BallColor::Green}, 9}, {{}, 9}}},
  };
  for (const Case& c : cases) {
    Level level("[]");
    LogCapture log;
    const auto solver = level.Solve(c.tubes, LevelKey{1, 0, false});
    EXPECT_TRUE(solver->isDone()) << c.name;
    EXPECT_FALSE(solver->hasSolution()) << c.name;
    EXPECT_EQ(1u, log.lines.size()) << c.name;
  }
}

TEST_F(SolverTest, NewRequestAbortsTheUnfinishedOne) {
  // A large board keeps the first worker busy for a while.
  std::mt19937 random(9);
  std::vector<int32_t> balls;
  for (int32_t c = 1; c <= 11; ++c) balls.insert(balls.end(), 4, c);
  std::vector<TubeSnapshot> big(13);
  for (int repeat = 0; repeat < 20; ++repeat) {
    std::shuffle(balls.begin(), balls.end(), random);
    for (size_t i = 0; i < big.size(); ++i) big[i] = {{}, 4};
    for (size_t i = 0; i < balls.size(); ++i) big[i / 4].balls.push_back(static_cast<BallColor>(balls[i]));

    Level level("[]");
    FakeHost host;
    host.key = {repeat + 1, 4, false};
    const auto first = level.Solve(big, host);
    const std::vector<TubeSnapshot> small = {
        {{BallColor::Green, BallColor::Green, BallColor::Green}, 4}, {{BallColor::Green}, 4}, {{}, 4}};
    const auto second = level.Solve(small, host);
    EXPECT_TRUE(first->isDone() || first->IsAborted());
    WaitDone(second);
    ASSERT_TRUE(second->hasSolution());
    EXPECT_TRUE(*second->firstMove() == Move(0, 1) || *second->firstMove() == Move(1, 0));
    WaitDone(first);
    // Dropping a running solver stops and joins its worker.
    auto dropped = std::make_shared<Solver>(level.puzzle, level.sizes, 7);
    dropped.reset();
  }
}

// A wide board of capacity 7 whose search runs for minutes: 34 tubes, 210 balls of 11 colours.
std::vector<int32_t> LongSearchBoard() {
  std::vector<int32_t> balls;
  for (int32_t c = 0; c < 30; ++c) balls.insert(balls.end(), 7, 1 + c % 11);
  std::mt19937 random(1);
  for (size_t i = balls.size() - 1; i > 0; --i) std::swap(balls[i], balls[random() % (i + 1)]);
  std::vector<int32_t> board(34, 0);
  for (size_t i = 0; i < balls.size(); ++i) board[i / 7] = HexHelper::PushDigit(board[i / 7], balls[i]);
  return board;
}

TEST_F(SolverTest, ClearingTheListsAbortsTheSearchesInsteadOfWaitingForThem) {
  const std::vector<int32_t> board = LongSearchBoard();
  const std::vector<int32_t> sizes(board.size(), 7);
  const int key = NewKey();
  // One search running, one waiting behind it for the shared lists.
  auto running = std::make_unique<Solver>(board, sizes, key);
  for (int i = 0; i < 100000 && running->statesVisited() == 0 && !running->isDone(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(running->statesVisited(), 0u);
  auto waiting = std::make_unique<Solver>(board, sizes, key);
  ASSERT_FALSE(running->isDone());

  // Only there to end the test if clearing waits for the search to run its course, which takes
  // minutes; it is not a measure of how fast clearing is.
  std::atomic<bool> cleared{false}, watchdogFired{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 30000 && !cleared; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (cleared) return;
    watchdogFired = true;
    running->Abort();
    waiting->Abort();
  });
  Solver::ClearBlackList();
  cleared = true;
  watchdog.join();
  EXPECT_FALSE(watchdogFired) << "clearing the lists waited for the running search";

  running->Wait();
  waiting->Wait();
  EXPECT_TRUE(running->IsAborted());
  EXPECT_TRUE(waiting->IsAborted());
  EXPECT_FALSE(running->hasSolution());
  EXPECT_FALSE(waiting->hasSolution());
  // Emptied after the aborted search let go of the lists: nothing it listed is left.
  EXPECT_EQ(Solver::BlackListCount(), 0u);
  EXPECT_EQ(Solver::WinningStatesCount(), 0u);

  // The next search of the same level is not touched by the abort.
  const auto next = Solve(kThreeColours, key, Solver::Mode::Worker);
  next->Wait();
  EXPECT_FALSE(next->IsAborted());
  EXPECT_TRUE(next->hasSolution());
}

}  // namespace
