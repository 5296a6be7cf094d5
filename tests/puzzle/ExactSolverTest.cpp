#include "puzzle/ExactSolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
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
// -2 when it would have to keep more than `maxBoards` boards.
int BreadthFirstOptimum(const Board& start, int levelCapacity, std::size_t maxBoards = SIZE_MAX) {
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
    if (seen.size() > maxBoards) return -2;
    auto [board, depth] = queue.front();
    queue.pop_front();
    if (Replays(board, {}, levelCapacity)) return depth;
    for (std::size_t s = 0; s < board.size(); ++s) {
      for (std::size_t t = 0; t < board.size(); ++t) {
        if (s == t || board[s].balls.empty()) continue;
        const auto& into = board[t];
        if (static_cast<int>(into.balls.size()) >= into.capacity) continue;
        if (!into.balls.empty() && into.balls.back() != board[s].balls.back()) continue;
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

// The default search and the plain one kept for the level generator: both must prove the same.
std::vector<std::pair<const char*, ExactSolver::Limits>> Searches() {
  ExactSolver::Limits plain;
  plain.plainSearch = true;
  return {{"default search", ExactSolver::Limits{}}, {"plain search", plain}};
}

// A board that takes hundreds of thousands of positions to prove: eleven colours at capacity 5,
// dealt over seventeen tubes with one empty.
Board HardBoard() {
  return Make(5, {{1, 8, 6, 7, 10},
                  {11, 5, 4},
                  {8, 2, 5, 5, 2},
                  {9, 5, 7, 11, 10},
                  {3, 9, 7, 10},
                  {10, 3, 10, 9},
                  {6, 4, 9},
                  {8, 1, 11},
                  {4},
                  {1, 6},
                  {11, 1, 9},
                  {3, 6, 5},
                  {8, 4, 11, 2},
                  {8},
                  {2, 3, 3, 1},
                  {7, 4, 6, 2, 7},
                  {}});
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

// Shortest solutions worked out by breadth-first search, some of them on boards where one colour
// already has a tube of its own to collect into, or two, or fills two tubes, or where tubes differ
// in capacity.
TEST(ExactSolverTest, KnownOptimaAgreeWithBreadthFirstSearch) {
  struct Case {
    const char* name;
    Board board;
    int pours;  // -1: no solution
  };
  const std::vector<Case> cases = {
      {"one colour collects from two tubes, the other two halves join",
       Make(4, {{1, 1}, {2, 2, 1}, {2, 2, 1}, {}}), 3},
      {"halves of one colour in tubes of different capacity",
       Board{{4, {1, 1, 2}}, {5, {1, 1}}, {4, {2, 2, 2}}}, 2},
      {"a colour that fills two tubes", Make(4, {{1, 1, 2, 1}, {1, 1, 1}, {2, 2, 1}, {2, 1}, {}}), 5},
      {"three colours, two spare tubes", Make(4, {{1, 2, 3, 1}, {2, 3, 1, 2}, {3, 1, 2, 3}, {}, {}}), 10},
      {"four colours, two spare tubes",
       Make(4, {{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}, {}, {}}), 13},
      {"alternating pairs, one spare tube", Make(4, {{1, 2, 1, 2}, {2, 3, 2, 3}, {3, 1, 3, 1}, {}}), 10},
      {"capacity 5, two colours interleaved", Make(5, {{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {}, {}}), 9},
      {"capacity 5, three colours", Make(5, {{1, 2, 3, 1, 2}, {3, 1, 2, 3, 1}, {2, 3, 1, 2, 3}, {}, {}}), 13},
      {"capacity 3, a rotation", Make(3, {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {}}), 7},
      {"capacity 3, two colours", Make(3, {{1, 2, 1}, {2, 1, 2}, {}}), 5},
      {"pairs to swap around", Make(4, {{1, 1, 2, 2}, {3, 3, 1, 1}, {2, 2, 3, 3}, {}}), 4},
      {"uneven tubes, every run where it can stay", Make(4, {{2, 1, 1}, {3, 2, 2}, {1, 3, 3}, {3, 2, 1}, {}}),
       6},
      {"four colours, one spare tube, stuck after a few pours",
       Make(4, {{3, 2, 4, 1}, {4, 2, 1, 1}, {3, 3, 2, 1}, {3, 4, 2, 4}, {}}), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int capacity = c.board.front().capacity;
    ASSERT_EQ(BreadthFirstOptimum(c.board, capacity), c.pours) << "the table itself is wrong";
    for (const auto& [search, limits] : Searches()) {
      SCOPED_TRACE(search);
      const auto result = ExactSolver(limits).Solve(c.board);
      if (c.pours < 0) {
        EXPECT_EQ(result.outcome, ExactSolver::Outcome::NoSolution)
            << ExactSolver::OutcomeName(result.outcome);
        continue;
      }
      ASSERT_EQ(result.outcome, ExactSolver::Outcome::Shortest) << ExactSolver::OutcomeName(result.outcome);
      EXPECT_EQ(static_cast<int>(result.pours.size()), c.pours);
      EXPECT_EQ(result.lowerBound, c.pours);
      EXPECT_TRUE(Replays(c.board, result.pours, capacity));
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
    SCOPED_TRACE("trial " + std::to_string(trial));
    expected < 0 ? ++unsolvable : ++solvable;
    for (const auto& [search, limits] : Searches()) {
      SCOPED_TRACE(search);
      const auto result = ExactSolver(limits).Solve(board, capacity);
      if (expected < 0) {
        EXPECT_EQ(result.outcome, ExactSolver::Outcome::NoSolution);
      } else {
        ASSERT_EQ(result.outcome, ExactSolver::Outcome::Shortest);
        EXPECT_EQ(static_cast<int>(result.pours.size()), expected);
        EXPECT_TRUE(Replays(board, result.pours, capacity));
        EXPECT_LE(ExactSolver::LowerBound(board, capacity), expected);
      }
    }
  }
  // Both verdicts must have been exercised for the comparison to mean anything.
  EXPECT_GT(solvable, 10);
  EXPECT_GT(unsolvable, 3);
}

// Random boards of more kinds: balls dealt over all tubes, colours that fill two tubes, capacity
// 5, a spare tube of another capacity. Boards too big for breadth-first search are skipped.
TEST(ExactSolverTest, MatchesBreadthFirstSearchOnVariedBoards) {
  std::mt19937 rng(77031);
  int compared = 0, unsolvable = 0, twoTubeColours = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const int capacity = 3 + static_cast<int>(rng() % 3);
    const int colors = 2 + static_cast<int>(rng() % 3);
    std::vector<int> balls;
    bool twoTubes = false;
    for (int c = 1; c <= colors; ++c) {
      const int tubesOfIt = rng() % 5 == 0 ? 2 : 1;
      twoTubes = twoTubes || tubesOfIt == 2;
      for (int i = 0; i < capacity * tubesOfIt; ++i) balls.push_back(c);
    }
    std::shuffle(balls.begin(), balls.end(), rng);
    Board board(balls.size() / static_cast<std::size_t>(capacity) + rng() % 3, Tube{capacity, {}});
    if (rng() % 4 == 0) board.push_back(Tube{capacity + (rng() % 2 == 0 ? 1 : -1), {}});
    const bool dealt = rng() % 2 == 0;
    for (std::size_t i = 0; i < balls.size(); ++i) {
      std::size_t t = i / static_cast<std::size_t>(capacity);
      if (dealt) {
        do t = rng() % board.size();
        while (static_cast<int>(board[t].balls.size()) >= board[t].capacity);
      }
      board[t].balls.push_back(balls[i]);
    }
    const int expected = BreadthFirstOptimum(board, capacity, 2000);
    if (expected == -2) continue;
    SCOPED_TRACE("trial " + std::to_string(trial));
    ++compared;
    if (expected < 0) ++unsolvable;
    if (twoTubes) ++twoTubeColours;
    for (const auto& [search, limits] : Searches()) {
      SCOPED_TRACE(search);
      const auto result = ExactSolver(limits).Solve(board, capacity);
      if (expected < 0) {
        EXPECT_EQ(result.outcome, ExactSolver::Outcome::NoSolution)
            << ExactSolver::OutcomeName(result.outcome);
      } else {
        ASSERT_EQ(result.outcome, ExactSolver::Outcome::Shortest) << ExactSolver::OutcomeName(result.outcome);
        EXPECT_EQ(static_cast<int>(result.pours.size()), expected);
        EXPECT_TRUE(Replays(board, result.pours, capacity));
      }
    }
  }
  EXPECT_GT(compared, 100);
  EXPECT_GT(unsolvable, 5);
  EXPECT_GT(twoTubeColours, 10);
}

// Boards of the size players meet, where breadth-first search is out of reach: the default search
// must prove the same shortest length as the plain A* search.
TEST(ExactSolverTest, AgreesWithThePlainSearchOnLevelSizedBoards) {
  std::mt19937 rng(4242);
  ExactSolver::Limits plain;
  plain.plainSearch = true;
  int compared = 0;
  for (int trial = 0; trial < 30; ++trial) {
    const int capacity = 4 + trial % 2;
    const int colors = 5 + static_cast<int>(rng() % 3);
    std::vector<int> balls;
    for (int c = 1; c <= colors; ++c)
      for (int i = 0; i < capacity; ++i) balls.push_back(c);
    std::shuffle(balls.begin(), balls.end(), rng);
    Board board(static_cast<std::size_t>(colors) + 2, Tube{capacity, {}});
    for (std::size_t i = 0; i < balls.size(); ++i) {
      std::size_t t = i / static_cast<std::size_t>(capacity);
      if (trial % 3 == 0) {
        do t = rng() % board.size();
        while (static_cast<int>(board[t].balls.size()) >= capacity);
      }
      board[t].balls.push_back(balls[i]);
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    const auto before = ExactSolver(plain).Solve(board, capacity);
    const auto after = ExactSolver().Solve(board, capacity);
    if (before.outcome != ExactSolver::Outcome::Shortest) {
      EXPECT_NE(after.outcome, ExactSolver::Outcome::NoSolution);
      continue;
    }
    ++compared;
    ASSERT_EQ(after.outcome, ExactSolver::Outcome::Shortest) << ExactSolver::OutcomeName(after.outcome);
    EXPECT_EQ(after.pours.size(), before.pours.size());
    EXPECT_TRUE(Replays(board, after.pours, capacity));
  }
  EXPECT_GT(compared, 25);
}

// The point of the default search: on a board where plain A* keeps tens of thousands of positions,
// it keeps a small part of them.
TEST(ExactSolverTest, ProofKeepsFewPositionsOfThePlainSearch) {
  // Eight colours at capacity 5 dealt over fifteen tubes.
  const Board board = Make(5, {{1, 4, 3, 8, 1},
                               {4, 4},
                               {6, 6},
                               {2, 7, 6, 1},
                               {7},
                               {3, 6, 8, 2, 4},
                               {7},
                               {3, 3},
                               {6, 2},
                               {5, 7, 1},
                               {8, 4, 5, 8, 5},
                               {2, 2, 8},
                               {3, 5, 7, 5, 1},
                               {},
                               {}});
  ExactSolver::Limits plain;
  plain.plainSearch = true;
  const auto before = ExactSolver(plain).Solve(board);
  const auto after = ExactSolver().Solve(board);
  ASSERT_EQ(before.outcome, ExactSolver::Outcome::Shortest);
  ASSERT_EQ(after.outcome, ExactSolver::Outcome::Shortest);
  EXPECT_EQ(after.pours.size(), before.pours.size());
  EXPECT_GT(before.statesStored, 10000u);
  EXPECT_LT(after.statesStored * 4, before.statesStored)
      << before.statesStored << " positions before, " << after.statesStored << " after";
}

TEST(ExactSolverTest, StopFlagRaisedBeforehandEndsTheSearchWithoutAnAnswer) {
  std::atomic<bool> stop{true};
  for (auto [search, limits] : Searches()) {
    SCOPED_TRACE(search);
    limits.stop = &stop;
    const auto result = ExactSolver(limits).Solve(HardBoard());
    EXPECT_EQ(result.outcome, ExactSolver::Outcome::Cancelled) << ExactSolver::OutcomeName(result.outcome);
    EXPECT_TRUE(result.pours.empty());
    EXPECT_FALSE(result.message.empty());
  }
  ExactSolver::Limits bounded;
  bounded.targetPours = 60;
  bounded.stop = &stop;
  EXPECT_EQ(ExactSolver(bounded).Solve(HardBoard()).outcome, ExactSolver::Outcome::Cancelled);
}

// The way a hint would use it: the search runs on a worker and the caller gives up on it. The
// answer is then unproved, never a wrong verdict; a solution it hands back still plays through.
TEST(ExactSolverTest, StopFlagFromAnotherThreadEndsAProofEarly) {
  const Board board = HardBoard();
  for (auto [search, limits] : Searches()) {
    SCOPED_TRACE(search);
    std::atomic<bool> stop{false};
    limits.stop = &stop;
    ExactSolver::Result result;
    std::thread worker([&] { result = ExactSolver(limits).Solve(board); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop.store(true);
    worker.join();
    EXPECT_TRUE(result.outcome == ExactSolver::Outcome::Found ||
                result.outcome == ExactSolver::Outcome::Cancelled)
        << ExactSolver::OutcomeName(result.outcome);
    if (result.Solved()) {
      EXPECT_TRUE(Replays(board, result.pours, 5));
      EXPECT_GE(static_cast<int>(result.pours.size()), result.lowerBound);
    }
  }
}

TEST(ExactSolverTest, TimeLimitEndsAProofWithTheFirstSolutionUnproved) {
  ExactSolver::Limits limits;
  limits.timeLimit = std::chrono::milliseconds(40);
  const Board board = HardBoard();
  const auto result = ExactSolver(limits).Solve(board);
  // The first solution comes from a quick greedy search, long before the proof ends.
  ASSERT_EQ(result.outcome, ExactSolver::Outcome::Found) << ExactSolver::OutcomeName(result.outcome);
  EXPECT_TRUE(Replays(board, result.pours, 5));
  EXPECT_LT(result.lowerBound, static_cast<int>(result.pours.size()));
  EXPECT_NE(result.message.find("time limit"), std::string::npos) << result.message;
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
  // Nine colours with two spare tubes is far more than 200 positions to prove for the plain search;
  // the hard board is far more than 200 for either.
  const Board nine = Make(4, {{1, 2, 3, 4},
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
  const auto [plainName, plain] = Searches()[1];
  const std::vector<std::tuple<const char*, Board, ExactSolver::Limits>> runs = {
      {"nine colours, plain search", nine, plain},
      {"hard board, plain search", HardBoard(), plain},
      {"hard board, default search", HardBoard(), ExactSolver::Limits{}}};
  for (auto [name, board, limits] : runs) {
    SCOPED_TRACE(name);
    limits.maxStates = 200;
    const int capacity = board.front().capacity;
    const auto result = ExactSolver(limits).Solve(board);
    EXPECT_NE(result.outcome, ExactSolver::Outcome::Shortest);
    EXPECT_NE(result.outcome, ExactSolver::Outcome::NoSolution) << "a budget stop is no proof";
    EXPECT_LE(result.statesStored, 200u);
    if (result.Solved()) {
      EXPECT_TRUE(Replays(board, result.pours, capacity));
      EXPECT_GE(static_cast<int>(result.pours.size()), result.lowerBound);
    }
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
