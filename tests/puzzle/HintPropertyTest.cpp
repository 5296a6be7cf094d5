// The in-game hint search against the exact solver, over catalogue levels and positions reached by
// random play: a hint that is given must lead, hint after hint, to a win; a board the exact solver
// proves unsolvable must get no hint.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "puzzle/CatalogueValidator.h"
#include "puzzle/ExactSolver.h"
#include "puzzle/HexHelper.h"
#include "puzzle/Level.h"
#include "puzzle/PuzzleLog.h"
#include "puzzle/Solver.h"

namespace {

using Board = std::vector<ExactSolver::Tube>;

std::vector<std::string> CatalogueLines(const std::string& resource) {
  std::ifstream in(std::string(BALLSORT_SOURCE_DIR) + "/assets/levels/" + resource + ".txt",
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return Level::SplitLevelLines(text.str());
}

std::optional<Move> AskHint(const Board& board, int key) {
  std::vector<int32_t> tubes, sizes;
  for (const auto& t : board) {
    int32_t packed = 0;
    for (int b : t.balls) packed = HexHelper::PushDigit(packed, b);
    tubes.push_back(packed);
    sizes.push_back(t.capacity);
  }
  Solver solver(tubes, sizes, key, Solver::Mode::Inline);
  return solver.firstMove();
}

struct Sample {
  std::string name;
  Board board;
};

// Every 25th level of each path, plus positions a few random pours into some of them (where a
// careless player often leaves a board that can no longer be won).
std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  std::mt19937 rng(424242);
  for (const char* resource : {"Levels", "classic", "casual", "epic", "basic"}) {
    const auto lines = CatalogueLines(resource);
    for (std::size_t i = 0; i < lines.size(); i += 25) {
      const Level level(lines[i]);
      const Board board = CatalogueValidator::ToTubes(level);
      const std::string name = std::string(resource) + " level " + std::to_string(i + 1);
      samples.push_back({name, board});
      for (int play = 0; play < 2; ++play) {
        Board b = board;
        const int pours = 2 + static_cast<int>(rng() % 8);
        for (int k = 0, tries = 0; k < pours && tries < 500; ++tries) {
          const int from = static_cast<int>(rng() % b.size()), to = static_cast<int>(rng() % b.size());
          if (ExactSolver::ApplyPour(b, from, to) > 0) ++k;
        }
        samples.push_back({name + " after " + std::to_string(pours) + " random pours", b});
      }
    }
  }
  return samples;
}

TEST(HintPropertyTest, HintsLeadToAWinAndUnsolvableBoardsGetNone) {
  std::vector<std::string> log;
  auto previous = PuzzleLog::SetSink([&](const std::string& line) { log.push_back(line); });
  const auto samples = Samples();
  ASSERT_GT(samples.size(), 300u);
  int key = 500000;
  int followed = 0, provedUnsolvable = 0;
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.name);
    const int capacity = sample.board.front().capacity;
    const auto exact = ExactSolver().Solve(sample.board);
    ++key;  // a new level key: nothing remembered from the previous board
    auto hint = AskHint(sample.board, key);
    if (exact.outcome == ExactSolver::Outcome::NoSolution) {
      ++provedUnsolvable;
      EXPECT_FALSE(hint.has_value()) << "hint " << hint->ToString() << " on a board with no solution";
      continue;
    }
    if (!hint) continue;  // the greedy search may give up on a solvable board; that is allowed
    Board board = sample.board;
    int steps = 0;
    for (; hint && steps < 300; ++steps) {
      ASSERT_GT(ExactSolver::ApplyPour(board, hint->fromIndex, hint->toIndex), 0)
          << "step " << steps << ": the hint " << hint->ToString() << " is not a legal pour";
      if (ExactSolver::IsWon(board, capacity)) break;
      hint = AskHint(board, key);  // same level key: answered from the remembered path
      ASSERT_TRUE(hint.has_value()) << "step " << steps << ": no next hint on the way to a win";
    }
    EXPECT_TRUE(ExactSolver::IsWon(board, capacity)) << "after " << steps << " hints";
    ++followed;
  }
  PuzzleLog::SetSink(previous);
  RecordProperty("boards", static_cast<int>(samples.size()));
  RecordProperty("followed_to_a_win", followed);
  RecordProperty("proved_unsolvable", provedUnsolvable);
  // The property means little unless both sides of it were exercised.
  EXPECT_GT(followed, 150);
  EXPECT_GT(provedUnsolvable, 20);
}

}  // namespace
