#pragma once
// The second opinion behind the hint button. The quick hint search gives up on some positions that
// can still be won; then the exact solver decides, on a worker thread of its own, whether the
// position can be won at all. When it can, its first pour is the hint. When it cannot, the worker
// walks the undo history backwards, one earlier position at a time, until one of them can be won, so
// the player can be offered that many undos. The whole job has a time budget: when it runs out the
// answer says so ("can't tell") instead of guessing.
//
//   HintFallback fallback;
//   fallback.Start(job);                       // cancels a job still running
//   ... each frame: if (auto answer = fallback.TakeAnswer()) use(*answer);
//
// One worker at a time. Cancel() and the destructor raise the stop flag and wait for the worker,
// which notices within a few hundred positions. Plain C++: no engine, no scene.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "puzzle/ExactSolver.h"

class HintFallback {
 public:
  struct Budget {
    // The whole job: the position itself and the walk back through the undo history.
    std::chrono::milliseconds total{3000};
    // Any one position.
    std::chrono::milliseconds perPosition{1500};
    // Positions the exact solver may hold at once (about 60 bytes each).
    std::size_t maxStates = 600'000;
  };

  struct Job {
    uint64_t id = 0;  // handed back with the answer, so a caller can tell a stale one
    std::vector<ExactSolver::Tube> tubes;
    int levelCapacity = 0;
    // The pours still on the undo history, oldest first, as the board would take them back. A pour
    // whose tubes are gone from the board has from = to = -1: its undo changes nothing.
    std::vector<ExactSolver::Pour> history;
    Budget budget;
  };

  enum class Verdict {
    Winnable,    // `plan` wins from the position
    Won,         // the position is already won: nothing to hint
    Unwinnable,  // proved lost; see undosToWinnable
    Unknown,     // the budget ran out (or the board is beyond the solver) before an answer
    Cancelled,   // the stop flag was raised
  };

  struct Answer {
    uint64_t id = 0;
    Verdict verdict = Verdict::Unknown;
    std::vector<ExactSolver::Pour> plan;
    // Unwinnable: the undos that lead back to a position that can be won, -1 when none was found
    // (the history ran out, or the budget did); `planAfterUndos` wins from there.
    int undosToWinnable = -1;
    std::vector<ExactSolver::Pour> planAfterUndos;
    // Every position between here and there was proved lost, so no fewer undos would do.
    bool nearest = false;
    int positionsChecked = 0;
    double milliseconds = 0;
    std::string reason;  // why the answer is Unknown, or how the walk back ended
  };

  HintFallback() = default;
  ~HintFallback() { Cancel(); }
  HintFallback(const HintFallback&) = delete;
  HintFallback& operator=(const HintFallback&) = delete;

  // Starts the job on the worker, after cancelling and joining a job still running (its answer is
  // dropped).
  void Start(Job job);
  // Stops the running job and waits for the worker; no answer comes from it.
  void Cancel();
  // Blocks until the running job has finished (its answer is then ready to take).
  void Wait();
  // True from Start until the worker has finished.
  bool running() const;
  // The answer of the job, once the worker has finished; taken once.
  std::optional<Answer> TakeAnswer();

  // The job itself, on the calling thread (tests and benchmarks).
  static Answer Decide(const Job& job, const std::atomic<bool>* stop);
  // Takes `pour` back on `tubes` the way the board's undo does: up to `pour.balls` balls of the top
  // colour of `pour.to` go back onto `pour.from`, as far as it has room. False when nothing moved.
  static bool Unpour(std::vector<ExactSolver::Tube>& tubes, const ExactSolver::Pour& pour);
  static const char* VerdictName(Verdict verdict);

 private:
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  mutable std::mutex mutex_;
  std::optional<Answer> answer_;
};
