#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Finds shortest solutions of a board, counting moves the way the game does: one pour lifts the
// whole top run of one colour from a tube and puts as many of those balls as fit into another tube
// that is empty or shows the same colour on top. Positions that differ only in the order of tubes of
// equal capacity are one position. A quick weighted search first finds some solution; then the proof
// runs one A* pass per length, from the lower bound up to one pour short of that solution, each pass
// keeping only positions that could still lead to a solution of its length (and, at that length
// exactly, following only pours that keep it within reach, with forced merges made without
// branching). The first pass that finds a solution has a shortest one; when none does, the first
// solution was. A state budget bounds memory, and a stop flag or a time limit ends the search early
// from any thread; the answer is then unproved (the first solution, or none), never wrong.
// Everything is deterministic: the same board and limits give the same answer.
//   std::atomic<bool> stop{false};
//   ExactSolver::Limits limits;
//   limits.stop = &stop;                                  // another thread may set it
//   limits.timeLimit = std::chrono::milliseconds(500);
//   auto result = ExactSolver(limits).Solve(tubes);       // Shortest, Found, Cancelled, ...
class ExactSolver {
 public:
  // One tube: balls from the bottom up, and how many balls it can hold.
  struct Tube {
    int capacity = 0;
    std::vector<int> balls;
  };

  // One pour in board order (tubes counted from 0) and how many balls it moved.
  struct Pour {
    int from = 0;
    int to = 0;
    int balls = 0;
    bool operator==(const Pour&) const = default;
  };

  enum class Outcome {
    Shortest,       // `pours` is a shortest solution (empty when the board is already won)
    Found,          // `pours` is a solution, but the search stopped before it was proved shortest
    NoSolution,     // proved: no solution at all, or none within `targetPours` when that was set
    BudgetReached,  // the state budget or the time limit ran out before any solution was found
    Unsupported,    // the board is outside what the solver handles (see `message`)
    Cancelled,      // the stop flag was raised before any solution was found
  };

  struct Limits {
    // Positions kept in memory at once by any one pass; roughly 60 bytes each.
    std::size_t maxStates = 1'500'000;
    // When zero or more: stop at the first solution of at most this many pours instead of proving
    // the shortest one. Much faster when the bound is not tight.
    int targetPours = -1;
    // When set, the search ends soon after the flag becomes true (checked every few hundred
    // positions). The flag must outlive the call.
    const std::atomic<bool>* stop = nullptr;
    // When above zero, the search ends soon after this much time.
    std::chrono::milliseconds timeLimit{0};
    // The first version of the proof: one A* without a first solution, storing every child it makes.
    // Many times the memory and time on hard boards, but the level generator's difficulty score
    // counts the positions this search expands, so the level files come out the same byte for byte.
    bool plainSearch = false;
  };

  struct Result {
    Outcome outcome = Outcome::BudgetReached;
    std::vector<Pour> pours;
    // A proved lower bound on the length of any solution (equal to the length for Shortest).
    int lowerBound = 0;
    std::size_t statesExpanded = 0;
    // The most positions held at once by any one phase of the search.
    std::size_t statesStored = 0;
    std::string message;

    bool Solved() const { return outcome == Outcome::Shortest || outcome == Outcome::Found; }
  };

  ExactSolver() = default;
  explicit ExactSolver(Limits limits) : limits_(limits) {}

  // Solves with the level capacity taken from the first tube, as the game does.
  Result Solve(const std::vector<Tube>& tubes) const;
  Result Solve(const std::vector<Tube>& tubes, int levelCapacity) const;

  // The game's pour: moves the top run of `from` onto `to` as far as it fits. Returns the number of
  // balls moved; 0 (and the tubes unchanged) when the pour is not allowed.
  static int ApplyPour(std::vector<Tube>& tubes, int from, int to);

  // The game's win: every tube is empty or holds exactly `levelCapacity` balls of one colour.
  static bool IsWon(const std::vector<Tube>& tubes, int levelCapacity);

  // The lower bound the search uses: every run of balls that cannot stay where it is has to be
  // poured at least once, and one pour can start moving at most one of the original runs.
  static int LowerBound(const std::vector<Tube>& tubes, int levelCapacity);

  static const char* OutcomeName(Outcome outcome);

  const Limits& limits() const { return limits_; }

 private:
  Limits limits_;
};
