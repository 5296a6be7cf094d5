#pragma once

// The hint search. A Solver is made per hint request and searches on its own worker thread:
//   auto solver = std::make_shared<Solver>(packedTubes, capacities, key.Value());
//   ... each frame:  if (solver->isDone()) { if (solver->hasSolution()) show(*solver->firstMove()); }
// Level::Solve does the packing and the bookkeeping for the game. Tools that want the answer at once
// pass Solver::Mode::Inline and read the result when the constructor returns.
//
// The black list (positions the search backed off from) and the remembered winning paths are shared
// by all solvers and belong to one level key; a solver with another key empties them first. Only one
// search uses them at a time: a new worker waits for the one before it, which Abort() cuts short.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "puzzle/Move.h"
#include "puzzle/State.h"

class Solver {
 public:
  enum class Mode { Worker, Inline };

  // The look-ahead depth in moves.
  static constexpr int maxDepth = 4;
  // The widest board the search takes.
  static constexpr size_t maxTubes = 64;
  // The search gives up once the black list holds more positions than this ("hard limit").
  static constexpr size_t blackListLimit = 10000;

  // Copies the packed tubes and capacities, builds the first state and starts the search. A board the
  // packed encoding cannot hold (no tubes, a capacity outside 1..7, a tube fuller than its capacity,
  // more than maxTubes tubes) is refused with a line in the puzzle log and ends at once without
  // a move.
  Solver(std::vector<int32_t> tubes, std::vector<int32_t> tubesSizes, int _levelNumber,
         Mode mode = Mode::Worker);
  // Aborts the search and waits for the worker.
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Main thread. True once the search has ended; firstMove() is final from then on.
  bool isDone() const { return isDone_.load(std::memory_order_acquire); }
  // The hint: the first move of a winning sequence from firstState(); empty while searching and when
  // no sequence was found.
  std::optional<Move> firstMove() const;
  bool hasSolution() const { return firstMove().has_value(); }
  const StatePtr& firstState() const { return firstState_; }

  // Ends an unfinished search soon, without a move. Safe from any thread.
  void Abort() { aborted_.store(true, std::memory_order_relaxed); }
  bool IsAborted() const { return aborted_.load(std::memory_order_relaxed); }
  // Blocks until the search has ended (tools and tests).
  void Wait();
  // Positions the search made (children built), for tools and benchmarks. Final once done.
  uint64_t statesVisited() const { return statesVisited_.load(std::memory_order_relaxed); }

  // Every position up to maxDepth moves ahead of `pState` (after the first move only pours touching a
  // tube of the previous move) whose value beats `valueBase`, each once by its shortest known way;
  // or just a won position as soon as one is met. Empty optional: a dead end below the top level,
  // or a board the search does not take (as the constructor refuses them).
  // Uses the shared black list, so it waits while another search runs.
  std::optional<StateList> GetAllValiedChildrens(const StatePtr& pState, int64_t valueBase, int depth);

  // The shared lists. These wait while a search runs.
  static void AddToBlackList(const State& state);
  static bool IsBlackList(const State& state);
  // Empties the black list and the remembered winning paths. A search that has not ended (running,
  // or waiting for the lists) is aborted first, so this waits only for it to notice.
  static void ClearBlackList();
  static size_t BlackListCount();
  // How many positions of winning paths are remembered for the level key.
  static size_t WinningStatesCount();
  // The level key the shared lists belong to; -1 before the first search.
  static int levelNumber();

 private:
  void Run();
  void ThinkHuman();
  // The climb of ThinkHuman over the look-ahead for boards of up to N tubes.
  template <size_t N>
  void Climb();

  std::shared_ptr<const BoardLayout> layout_;  // the capacities, shared with firstState_
  StatePtr firstState_;
  int levelKey_;
  bool rejected_ = false;
  std::optional<Move> firstMove_;
  std::atomic<bool> isDone_{false};
  std::atomic<bool> aborted_{false};
  std::atomic<uint64_t> statesVisited_{0};
  std::thread solvingThread;
};
