#include "ui/HintFallback.h"

#include <algorithm>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Any way through will do for a hint: proving the shortest costs far more, and a bound this loose
// never cuts a real solution off, so running out of positions under it proves the board lost.
constexpr int kAnySolution = 10'000;

}  // namespace

void HintFallback::Start(Job job) {
  Cancel();
  stop_.store(false, std::memory_order_relaxed);
  finished_.store(false, std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    answer_.reset();
  }
  worker_ = std::thread([this, job = std::move(job)] {
    Answer answer = Decide(job, &stop_);
    {
      std::lock_guard lock(mutex_);
      answer_ = std::move(answer);
    }
    finished_.store(true, std::memory_order_release);
  });
}

void HintFallback::Cancel() {
  stop_.store(true, std::memory_order_relaxed);
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  answer_.reset();
}

void HintFallback::Wait() {
  if (worker_.joinable()) worker_.join();
}

bool HintFallback::running() const {
  return worker_.joinable() && !finished_.load(std::memory_order_acquire);
}

std::optional<HintFallback::Answer> HintFallback::TakeAnswer() {
  if (!finished_.load(std::memory_order_acquire)) return std::nullopt;
  if (worker_.joinable()) worker_.join();  // it has finished: this returns at once
  std::lock_guard lock(mutex_);
  std::optional<Answer> out = std::move(answer_);
  answer_.reset();
  return out;
}

bool HintFallback::Unpour(std::vector<ExactSolver::Tube>& tubes, const ExactSolver::Pour& pour) {
  const int n = static_cast<int>(tubes.size());
  if (pour.from < 0 || pour.to < 0 || pour.from >= n || pour.to >= n || pour.from == pour.to) return false;
  auto& source = tubes[static_cast<size_t>(pour.to)].balls;
  auto& target = tubes[static_cast<size_t>(pour.from)];
  if (source.empty()) return false;
  const int colour = source.back();
  int moved = 0;
  while (moved < pour.balls && !source.empty() && source.back() == colour &&
         static_cast<int>(target.balls.size()) < target.capacity) {
    source.pop_back();
    target.balls.push_back(colour);
    ++moved;
  }
  return moved > 0;
}

HintFallback::Answer HintFallback::Decide(const Job& job, const std::atomic<bool>* stop) {
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + job.budget.total;
  Answer answer;
  answer.id = job.id;
  const auto finish = [&](Answer& a) -> Answer {
    a.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    return std::move(a);
  };
  const auto cancelled = [&] { return stop && stop->load(std::memory_order_relaxed); };
  // One position, within what is left of the budget; nothing when the budget is spent.
  const auto solve = [&](const std::vector<ExactSolver::Tube>& tubes) -> std::optional<ExactSolver::Result> {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    ExactSolver::Limits limits;
    limits.maxStates = job.budget.maxStates;
    limits.targetPours = kAnySolution;
    limits.stop = stop;
    limits.timeLimit = std::max(std::chrono::milliseconds(1), std::min(left, job.budget.perPosition));
    ++answer.positionsChecked;
    return ExactSolver(limits).Solve(tubes, job.levelCapacity);
  };

  std::optional<ExactSolver::Result> here = solve(job.tubes);
  if (cancelled()) {
    answer.verdict = Verdict::Cancelled;
    return finish(answer);
  }
  if (!here) {
    answer.reason = "no time was left";
    return finish(answer);
  }
  if (here->Solved()) {
    answer.verdict = here->pours.empty() ? Verdict::Won : Verdict::Winnable;
    answer.plan = std::move(here->pours);
    return finish(answer);
  }
  if (here->outcome != ExactSolver::Outcome::NoSolution) {
    answer.reason = here->message.empty() ? ExactSolver::OutcomeName(here->outcome) : here->message;
    return finish(answer);
  }

  // Lost. Each undo, newest first, gives the position before it; the first that can be won is the
  // one to go back to. A position that could not be decided in time does not stop the walk: one
  // further back may still be proved winnable, only no longer surely the nearest.
  answer.verdict = Verdict::Unwinnable;
  answer.nearest = true;
  std::vector<ExactSolver::Tube> board = job.tubes;
  bool lastLost = true;  // the position before the next undo was proved lost
  for (size_t k = 1; k <= job.history.size(); ++k) {
    const bool changed = Unpour(board, job.history[job.history.size() - k]);
    // An undo that changes nothing leaves the same position, already judged.
    if (!changed) {
      if (!lastLost) answer.nearest = false;
      continue;
    }
    std::optional<ExactSolver::Result> back = solve(board);
    if (cancelled()) {
      Answer stopped;
      stopped.id = job.id;
      stopped.verdict = Verdict::Cancelled;
      return finish(stopped);
    }
    if (!back) {
      answer.reason = "the time ran out " + std::to_string(k) + " undos back";
      answer.nearest = false;
      return finish(answer);
    }
    if (back->Solved()) {
      answer.undosToWinnable = static_cast<int>(k);
      answer.planAfterUndos = std::move(back->pours);
      answer.reason = std::to_string(k) + " undos back the position can be won";
      return finish(answer);
    }
    lastLost = back->outcome == ExactSolver::Outcome::NoSolution;
    if (!lastLost) answer.nearest = false;
  }
  answer.nearest = false;
  answer.reason = "no earlier position of the undo history can be won";
  return finish(answer);
}

const char* HintFallback::VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Winnable:
      return "winnable";
    case Verdict::Won:
      return "won";
    case Verdict::Unwinnable:
      return "unwinnable";
    case Verdict::Unknown:
      return "unknown";
    case Verdict::Cancelled:
      return "cancelled";
  }
  return "unknown";
}
