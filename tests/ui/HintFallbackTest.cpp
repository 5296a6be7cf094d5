// The exact solver's verdict behind the hint button, without the board: undos replayed as the board
// makes them, the walk back to a position that can be won, an honest "can't tell" when the budget
// runs out, and a worker that drops a job replaced or cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ui/HintFallback.h"

namespace {

using Tubes = std::vector<ExactSolver::Tube>;

Tubes Board(std::vector<std::vector<int>> balls, int capacity = 4) {
  Tubes out;
  for (auto& b : balls) out.push_back({capacity, std::move(b)});
  return out;
}

struct UnpourCase {
  const char* name;
  Tubes before;
  ExactSolver::Pour pour;
  Tubes after;
  bool moved;
};
void PrintTo(const UnpourCase& c, std::ostream* os) {
  *os << c.name;
}

class HintFallbackUnpourTest : public ::testing::TestWithParam<UnpourCase> {};

TEST_P(HintFallbackUnpourTest, TakesBackWhatTheBoardsUndoTakesBack) {
  Tubes tubes = GetParam().before;
  EXPECT_EQ(HintFallback::Unpour(tubes, GetParam().pour), GetParam().moved);
  ASSERT_EQ(tubes.size(), GetParam().after.size());
  for (size_t i = 0; i < tubes.size(); ++i) EXPECT_EQ(tubes[i].balls, GetParam().after[i].balls) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Pours, HintFallbackUnpourTest,
    ::testing::Values(
        // Two balls poured onto a ball of their colour: only those two go back.
        UnpourCase{
            "OnlyThePouredBalls", Board({{1}, {3, 2, 2, 2}}), {0, 1, 2}, Board({{1, 2, 2}, {3, 2}}), true},
        UnpourCase{"AWholeRun", Board({{}, {2, 2, 2}}), {0, 1, 3}, Board({{2, 2, 2}, {}}), true},
        // Never past the top colour, never past the source's room.
        UnpourCase{"StopsAtAnotherColour", Board({{1}, {3, 2}}), {0, 1, 2}, Board({{1, 2}, {3}}), true},
        UnpourCase{"StopsWhenFull", Board({{1, 1, 1}, {2, 2}}), {0, 1, 2}, Board({{1, 1, 1, 2}, {2}}), true},
        // A record whose tubes left the board is popped and changes nothing.
        UnpourCase{"AGoneRecord", Board({{1}, {2}}), {-1, -1, 0}, Board({{1}, {2}}), false},
        UnpourCase{"AnEmptyTarget", Board({{1}, {}}), {0, 1, 1}, Board({{1}, {}}), false}),
    [](const auto& info) { return std::string(info.param.name); });

HintFallback::Job JobFor(Tubes tubes, std::vector<ExactSolver::Pour> history = {}) {
  HintFallback::Job job;
  job.tubes = std::move(tubes);
  job.levelCapacity = 4;
  job.history = std::move(history);
  return job;
}

// Plays pours on a start position and returns the job for where they end, with them as its history.
HintFallback::Job Played(Tubes start, const std::vector<std::pair<int, int>>& pours) {
  std::vector<ExactSolver::Pour> history;
  for (auto [from, to] : pours) {
    const int moved = ExactSolver::ApplyPour(start, from, to);
    EXPECT_GT(moved, 0);
    history.push_back({from, to, moved});
  }
  return JobFor(std::move(start), std::move(history));
}

TEST(HintFallbackTest, AWinnablePositionGetsAPlanThatWins) {
  const HintFallback::Job job = JobFor(Board({{1, 1, 2, 2}, {2, 2, 1, 1}, {}, {}}));
  const HintFallback::Answer answer = HintFallback::Decide(job, nullptr);
  ASSERT_EQ(answer.verdict, HintFallback::Verdict::Winnable);
  Tubes board = job.tubes;
  for (const auto& pour : answer.plan) ASSERT_GT(ExactSolver::ApplyPour(board, pour.from, pour.to), 0);
  EXPECT_TRUE(ExactSolver::IsWon(board, 4));
}

TEST(HintFallbackTest, ASortedBoardIsWon) {
  EXPECT_EQ(HintFallback::Decide(JobFor(Board({{1, 1, 1, 1}, {}})), nullptr).verdict,
            HintFallback::Verdict::Won);
}

TEST(HintFallbackTest, ALostPositionCountsTheUndosToTheNearestWinnableOne) {
  // Winnable after two pours, lost after the third and the fourth.
  const HintFallback::Job job =
      Played(Board({{3, 3, 1, 3}, {2, 3, 1, 2}, {2, 1, 2, 1}, {}}), {{1, 3}, {2, 1}, {2, 3}, {1, 2}});
  const HintFallback::Answer answer = HintFallback::Decide(job, nullptr);
  ASSERT_EQ(answer.verdict, HintFallback::Verdict::Unwinnable);
  EXPECT_EQ(answer.undosToWinnable, 2);
  EXPECT_TRUE(answer.nearest);
  EXPECT_EQ(answer.positionsChecked, 3);
  EXPECT_FALSE(answer.planAfterUndos.empty());

  // With no history to go back through, it is lost with no way back.
  const HintFallback::Answer alone = HintFallback::Decide(JobFor(job.tubes), nullptr);
  EXPECT_EQ(alone.verdict, HintFallback::Verdict::Unwinnable);
  EXPECT_EQ(alone.undosToWinnable, -1);
}

TEST(HintFallbackTest, ABudgetThatRunsOutCannotTell) {
  // Eleven colours in full tubes and three single places: lost, but only tens of thousands of
  // positions prove it.
  HintFallback::Job job = JobFor(Board({{1, 4, 3, 2},
                                        {8, 10, 2, 5},
                                        {5, 8, 4, 5},
                                        {5, 4, 6, 7},
                                        {2, 11, 11, 9},
                                        {9, 10, 10, 7},
                                        {6, 1, 9, 3},
                                        {8, 4, 2, 6},
                                        {1, 8, 3, 1},
                                        {7, 10, 7, 11},
                                        {11, 6, 9, 3}}));
  for (int i = 0; i < 3; ++i) job.tubes.push_back({1, {}});
  job.budget.maxStates = 1000;
  const HintFallback::Answer answer = HintFallback::Decide(job, nullptr);
  EXPECT_EQ(answer.verdict, HintFallback::Verdict::Unknown);
  EXPECT_TRUE(answer.plan.empty());
  EXPECT_FALSE(answer.reason.empty());

  std::atomic<bool> stop{true};
  EXPECT_EQ(HintFallback::Decide(job, &stop).verdict, HintFallback::Verdict::Cancelled);
}

TEST(HintFallbackTest, AReplacedJobNeverAnswers) {
  HintFallback fallback;
  HintFallback::Job first = JobFor(Board({{1, 1, 2, 2}, {2, 2, 1, 1}, {}, {}}));
  first.id = 1;
  HintFallback::Job second = first;
  second.id = 2;
  fallback.Start(first);
  fallback.Start(second);
  std::optional<HintFallback::Answer> answer;
  for (int k = 0; k < 100000 && !answer; ++k) {
    answer = fallback.TakeAnswer();
    if (!answer) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->id, 2u);
  EXPECT_FALSE(fallback.running());
  EXPECT_FALSE(fallback.TakeAnswer());  // taken once

  fallback.Start(first);
  fallback.Cancel();
  EXPECT_FALSE(fallback.running());
  EXPECT_FALSE(fallback.TakeAnswer());
}

}  // namespace
