#include "puzzle/ExactSolver.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <string>
#include <unordered_set>

namespace {

using Tube = ExactSolver::Tube;
using Board = std::vector<Tube>;

Board Make(int capacity, std::initializer_list<std::vector<int>> tubes) {
  Board board;
  for (const auto& balls : tubes) board.push_back({capacity, balls});
  return board;
}

// Plays the pours on a copy of the board with the game's rule, written here again on purpose so the
// check does not lean on the solver's own code.
bool Replays(Board board, const std::vector<ExactSolver::Pour>& pours, int levelCapacity) {
  for (const auto& p : pours) {
    auto& src = board.at(static_cast<std::size_t>(p.from)).balls;
    auto& dst = board.at(static_cast<std::size_t>(p.to)).balls;
    if (p.from == p.to || src.empty()) return false;
    if (!dst.empty() && dst.back() != src.back()) return false;
    const int room = board[static_cast<std::size_t>(p.to)].capacity - static_cast<int>(dst.size());
    int run = 0;
    for (auto it = src.rbegin(); it != src.rend() && *it == src.back(); ++it) ++run;
    const int moved = std::min(run, room);
    if (moved <= 0 || moved != p.balls) return false;
    for (int i = 0; i < moved; ++i) {
      dst.push_back(src.back());
      src.pop_back();
    }
  }
  for (const auto& t : board) {
    if (t.balls.empty()) continue;
    if (static_cast<int>(t.balls.size()) != levelCapacity) return false;
    for (int b : t.balls)
      if (b != t.balls.front()) return false;
  }
  return true;
}

// Plain breadth-first search over boards in their own tube order: slow, but obviously shortest.
int BreadthFirstOptimum(const Board& start, int levelCapacity) {
  auto key = [](const Board& b) {
    std::string k;
    for (const auto& t : b) {
      for (int ball : t.balls) k += static_cast<char>('a' + ball);
      k += '|';
    }
    return k;
  };
  std::unordered_set<std::string> seen{key(start)};
  std::deque<std::pair<Board, int>> queue{{start, 0}};
  while (!queue.empty()) {
    auto [board, depth] = queue.front();
    queue.pop_front();
    if (Replays(board, {}, levelCapacity)) return depth;
    for (std::size_t s = 0; s < board.size(); ++s) {
      for (std::size_t t = 0; t < board.size(); ++t) {
        if (s == t || board[s].balls.empty()) continue;
        Board next = board;
        auto& src = next[s].balls;
        auto& dst = next[t].balls;
        if (!dst.empty() && dst.back() != src.back()) continue;
        const int color = src.back();
        int moved = 0;
        while (!src.empty() && src.back() == color && static_cast<int>(dst.size()) < next[t].capacity) {
          dst.push_back(color);
          src.pop_back();
          ++moved;
        }
        if (moved == 0) continue;
        if (seen.insert(key(next)).second) queue.push_back({next, depth + 1});
      }
    }
  }
  return -1;
}

TEST(ExactSolverTest, KnownBoards) {
  struct Case {
    const char* name;
    Board board;
    ExactSolver::Outcome outcome;
    int pours;
  };
  const std::vector<Case> cases = {
      {"already won", Make(4, {{1, 1, 1, 1}, {}, {2, 2, 2, 2}}), ExactSolver::Outcome::Shortest, 0},
      {"all empty", Make(4, {{}, {}}), ExactSolver::Outcome::Shortest, 0},
      {"one pour", Make(4, {{1, 1, 1}, {1}}), ExactSolver::Outcome::Shortest, 1},
      {"swap through an empty tube", Make(4, {{1, 1, 2, 2}, {2, 2, 1, 1}, {}}),
       ExactSolver::Outcome::Shortest, 3},
      {"no room to move", Make(4, {{1, 2, 1, 2}, {2, 1, 2, 1}}), ExactSolver::Outcome::NoSolution, -1},
      {"colour count not a multiple", Make(4, {{1, 1, 1}, {}}), ExactSolver::Outcome::NoSolution, -1},
  };
  const ExactSolver solver;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = solver.Solve(c.board);
    EXPECT_EQ(result.outcome, c.outcome) << ExactSolver::OutcomeName(result.outcome);
    if (c.pours >= 0) {
      EXPECT_EQ(static_cast<int>(result.pours.size()), c.pours);
      EXPECT_TRUE(Replays(c.board, result.pours, c.board.front().capacity));
      EXPECT_EQ(result.lowerBound, c.pours);
    }
  }
}

TEST(ExactSolverTest, PartialPourCountsAsOneMoveAndLeavesTheRest) {
  // Tube 0 has three blue on top; tube 1 has room for one. The game moves one ball and counts a move.
  Board board = Make(4, {{1, 2, 2, 2}, {2, 2, 2}, {1, 1, 1}});
  EXPECT_EQ(ExactSolver::ApplyPour(board, 0, 1), 1);
  EXPECT_EQ(board[0].balls, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(board[1].balls, (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(ExactSolver::ApplyPour(board, 2, 1), 0) << "full tube takes nothing";
  EXPECT_EQ(ExactSolver::ApplyPour(board, 0, 0), 0);
  EXPECT_EQ(ExactSolver::ApplyPour(board, 0, 9), 0);
}

TEST(ExactSolverTest, WinUsesTheLevelCapacityNotEachTubesOwn) {
  // A tube of capacity 5 holding four of a colour is full at level capacity 4; a tube of capacity 3
  // holding three is not.
  Board wide{{4, {1, 1, 1, 1}}, {5, {2, 2, 2, 2}}};
  EXPECT_TRUE(ExactSolver::IsWon(wide, 4));
  Board narrow{{4, {1, 1, 1, 1}}, {3, {2, 2, 2}}};
  EXPECT_FALSE(ExactSolver::IsWon(narrow, 4));
  EXPECT_EQ(ExactSolver().Solve(narrow).outcome, ExactSolver::Outcome::NoSolution);
}

TEST(ExactSolverTest, TubesOfAnotherCapacityAreNotInterchangeable) {
  // The capacity-3 tube is a buffer only: moving through it takes real pours.
  Board board{{4, {1, 1, 2, 2}}, {4, {2, 2, 1, 1}}, {3, {}}};
  const auto result = ExactSolver().Solve(board);
  ASSERT_EQ(result.outcome, ExactSolver::Outcome::Shortest);
  EXPECT_EQ(static_cast<int>(result.pours.size()), BreadthFirstOptimum(board, 4));
  EXPECT_TRUE(Replays(board, result.pours, 4));
}

// Small random boards against plain breadth-first search: same optimum, same verdict.
TEST(ExactSolverTest, MatchesBreadthFirstSearchOnRandomSmallBoards) {
  std::mt19937 rng(20240601);
  const ExactSolver solver;
  int solvable = 0, unsolvable = 0;
  for (int trial = 0; trial < 80; ++trial) {
    const int capacity = 3 + static_cast<int>(rng() % 2);
    const int colors = 2 + static_cast<int>(rng() % 2);
    const int empties = static_cast<int>(rng() % 2) + (trial % 3 == 0 ? 0 : 1);
    std::vector<int> balls;
    for (int c = 1; c <= colors; ++c)
      for (int i = 0; i < capacity; ++i) balls.push_back(c);
    std::shuffle(balls.begin(), balls.end(), rng);
    Board board(static_cast<std::size_t>(colors + empties), Tube{capacity, {}});
    // Now and then a spare tube of another capacity, which is not interchangeable with the others.
    if (trial % 5 == 1) board.push_back(Tube{capacity + (trial % 2 == 0 ? 1 : -1), {}});
    for (std::size_t i = 0; i < balls.size(); ++i) {
      // Mostly full tubes, sometimes uneven ones.
      std::size_t t = i / static_cast<std::size_t>(capacity);
      if (trial % 4 == 0) {
        do t = rng() % static_cast<std::size_t>(colors + empties);
        while (static_cast<int>(board[t].balls.size()) >= capacity);
      }
      board[t].balls.push_back(balls[i]);
    }
    const int expected = BreadthFirstOptimum(board, capacity);
    const auto result = solver.Solve(board, capacity);
    SCOPED_TRACE("trial " + std::to_string(trial));
    if (expected < 0) {
      ++unsolvable;
      EXPECT_EQ(result.outcome, ExactSolver::Outcome::NoSolution);
    } else {
      ++solvable;
      ASSERT_EQ(result.outcome, ExactSolver::Outcome::Shortest);
      EXPECT_EQ(static_cast<int>(result.pours.size()), expected);
      EXPECT_TRUE(Replays(board, result.pours, capacity));
      EXPECT_LE(ExactSolver::LowerBound(board, capacity), expected);
    }
  }
  // Both verdicts must have been exercised for the comparison to mean anything.
  EXPECT_GT(solvable, 10);
  EXPECT_GT(unsolvable, 3);
}

TEST(ExactSolverTest, TargetModeFindsASolutionWithinTheBoundOrProvesThereIsNone) {
  Board board = Make(4, {{1, 2, 3, 1}, {2, 3, 1, 2}, {3, 1, 2, 3}, {}, {}});
  const auto best = ExactSolver().Solve(board);
  ASSERT_EQ(best.outcome, ExactSolver::Outcome::Shortest);
  const int optimum = static_cast<int>(best.pours.size());

  ExactSolver::Limits loose;
  loose.targetPours = optimum + 4;
  const auto found = ExactSolver(loose).Solve(board);
  ASSERT_TRUE(found.Solved());
  EXPECT_LE(static_cast<int>(found.pours.size()), optimum + 4);
  EXPECT_TRUE(Replays(board, found.pours, 4));

  ExactSolver::Limits tight;
  tight.targetPours = optimum - 1;
  const auto none = ExactSolver(tight).Solve(board);
  EXPECT_EQ(none.outcome, ExactSolver::Outcome::NoSolution);
  EXPECT_EQ(none.lowerBound, optimum);
}

TEST(ExactSolverTest, BudgetStopsTheProofButStillFindsASolution) {
  // Nine colours with two spare tubes is far more than 200 positions to prove.
  Board board = Make(4, {{1, 2, 3, 4},
                         {5, 6, 7, 8},
                         {9, 1, 2, 3},
                         {4, 5, 6, 7},
                         {8, 9, 1, 2},
                         {3, 4, 5, 6},
                         {7, 8, 9, 1},
                         {2, 3, 4, 5},
                         {6, 7, 8, 9},
                         {},
                         {}});
  ExactSolver::Limits tiny;
  tiny.maxStates = 200;
  const auto result = ExactSolver(tiny).Solve(board);
  EXPECT_NE(result.outcome, ExactSolver::Outcome::Shortest);
  EXPECT_NE(result.outcome, ExactSolver::Outcome::NoSolution) << "a budget stop is no proof";
  EXPECT_LE(result.statesStored, 200u);
  if (result.Solved()) {
    EXPECT_TRUE(Replays(board, result.pours, 4));
    EXPECT_GE(static_cast<int>(result.pours.size()), result.lowerBound);
  }
}

TEST(ExactSolverTest, SameAnswerWhateverTheTubeOrder) {
  Board board = Make(4, {{1, 2, 3, 1}, {2, 3, 1, 2}, {3, 1, 2, 3}, {}, {}});
  Board reversed(board.rbegin(), board.rend());
  const auto a = ExactSolver().Solve(board);
  const auto b = ExactSolver().Solve(reversed);
  ASSERT_EQ(a.outcome, ExactSolver::Outcome::Shortest);
  ASSERT_EQ(b.outcome, ExactSolver::Outcome::Shortest);
  EXPECT_EQ(a.pours.size(), b.pours.size());
  EXPECT_EQ(a.statesExpanded, b.statesExpanded) << "positions are canonical, so the search is the same";
  EXPECT_TRUE(Replays(reversed, b.pours, 4));
}

TEST(ExactSolverTest, UnsupportedBoardsAreReportedNotSearched) {
  Board huge(40, Tube{4, {}});
  huge[0].balls = {1, 1, 1, 1};
  huge[1].balls = {2, 1};
  const auto result = ExactSolver().Solve(huge);
  EXPECT_EQ(result.outcome, ExactSolver::Outcome::Unsupported);
  EXPECT_FALSE(result.message.empty());
}

}  // namespace
