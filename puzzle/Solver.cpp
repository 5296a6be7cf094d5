#include "puzzle/Solver.h"

#include <algorithm>
#include <mutex>

#include "puzzle/BlackList.h"
#include "puzzle/CandidateList.h"
#include "puzzle/HexHelper.h"
#include "puzzle/MyExtensions.h"
#include "puzzle/PuzzleLog.h"

namespace {

// What every solver of one level key shares. The mutex is held by a worker for its whole search, so
// a new search starts only once the previous one (aborted or not) has let go.
struct SharedLists {
  std::mutex mutex;
  BlackList blackList;
  StateList winningStates;
  int levelNumber = -1;
};

SharedLists& Shared() {
  static SharedLists shared;
  return shared;
}

// Highest sortValue first; equal keys keep the order in which the look-ahead found them, so the same
// board always gives the same hint.
void SortCandidates(StateList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const StatePtr& a, const StatePtr& b) { return a->sortValue() > b->sortValue(); });
}

// Boards the packed encoding cannot represent are refused instead of searched.
bool Packable(const std::vector<int32_t>& tubes, const std::vector<int32_t>& sizes) {
  if (tubes.empty() || tubes.size() != sizes.size()) return false;
  for (size_t i = 0; i < tubes.size(); ++i) {
    if (sizes[i] < 1 || sizes[i] > 7 || tubes[i] < 0) return false;
    if (HexHelper::GetLength(tubes[i]) > sizes[i]) return false;
    // Every digit of a packed tube is a ball colour; a zero digit would be a hole in the tube.
    for (int32_t t = tubes[i]; t != 0; t >>= 4) {
      if ((t & 15) == 0) return false;
    }
  }
  return true;
}

}  // namespace

// The state of one look-ahead: the merged candidates and, once met, the won position that ends it.
struct Solver::Search {
  CandidateList candidates;
  StatePtr won;
  bool aborted = false;
};

Solver::Solver(std::vector<int32_t> tubes, std::vector<int32_t> tubesSizes, int _levelNumber, Mode mode)
    : levelKey_(_levelNumber) {
  rejected_ = !Packable(tubes, tubesSizes);
  firstState_ = std::make_shared<const State>(std::move(tubes), std::move(tubesSizes));
  if (rejected_) {
    PuzzleLog::Write("Hint search refused a board the solver cannot hold: " + firstState_->ToString());
    isDone_.store(true, std::memory_order_release);
    return;
  }
  if (mode == Mode::Inline) {
    Run();
  } else {
    solvingThread = std::thread(&Solver::Run, this);
  }
}

Solver::~Solver() {
  Abort();
  Wait();
}

void Solver::Wait() {
  if (solvingThread.joinable()) solvingThread.join();
}

std::optional<Move> Solver::firstMove() const {
  if (!isDone()) return std::nullopt;
  return firstMove_;
}

void Solver::Run() {
  {
    SharedLists& shared = Shared();
    std::lock_guard lock(shared.mutex);
    if (!IsAborted()) {
      if (levelKey_ != shared.levelNumber) {
        shared.blackList.Clear();
        shared.winningStates.clear();
        shared.levelNumber = levelKey_;
      }
      // A position on a path found before answers at once, whatever the order of its tubes.
      for (const StatePtr& s : shared.winningStates) {
        if (s->Parent()->Equals(*firstState_)) {
          firstMove_ = s->GetMappedMove(*firstState_);
          break;
        }
      }
      if (!firstMove_) ThinkHuman();
    }
  }
  isDone_.store(true, std::memory_order_release);
}

bool Solver::Collect(const StatePtr& pState, int64_t valueBase, int depth, Search& search) {
  if (IsAborted()) {
    search.aborted = true;
    return false;
  }
  BlackList& blackList = Shared().blackList;
  if (depth >= maxDepth || blackList.Contains(*pState)) return true;
  const State& p = *pState;
  const auto n = static_cast<int32_t>(p.tubes().size());
  const int32_t force = p.childForceFrom();
  const int32_t lastTo = p.move() ? p.move()->toIndex : -1;
  int count = 0;
  for (int32_t from = 0; from < n; ++from) {
    if ((force >= 0 && force != from) || from == lastTo || p.tubes()[from] == 0) continue;
    for (int32_t to = 0; to < n; ++to) {
      if (to == from) continue;
      const Move move(from, to);
      if (!p.CanMove(move)) continue;
      // Below the top level only pours touching a tube of the previous pour are followed.
      if (depth >= 1 && p.move() && !p.move()->IsRelative(move)) {
        ++count;
        continue;
      }
      auto child = std::make_shared<const State>(pState, move);
      statesVisited_.fetch_add(1, std::memory_order_relaxed);
      if (child->didWin()) {
        search.won = std::move(child);
        return true;
      }
      if (blackList.Contains(*child) || child->IsLooping()) continue;
      if (!Collect(child, valueBase, depth + 1, search)) {
        if (search.aborted) return false;
        continue;
      }
      if (search.won) return true;
      // The child's own deeper candidates were merged while it was searched; now the child itself.
      if (child->value() > valueBase) search.candidates.AddState(child);
      ++count;
    }
  }
  return count > 0 || depth == 0;
}

std::optional<StateList> Solver::GetAllValiedChildrens(const StatePtr& pState, int64_t valueBase, int depth) {
  std::lock_guard lock(Shared().mutex);
  Search search;
  if (!Collect(pState, valueBase, depth, search)) return std::nullopt;
  if (search.won) return StateList{search.won};
  return search.candidates.Take();
}

void Solver::ThinkHuman() {
  BlackList& blackList = Shared().blackList;
  if (firstState_->didWin() || blackList.Contains(*firstState_)) return;
  Search search;
  // Candidates of `s`, best first; false when the search was aborted meanwhile.
  const auto candidatesOf = [&](const StatePtr& s, StateList& out) {
    search.won.reset();
    search.candidates.Clear();
    Collect(s, s->value(), 0, search);
    if (search.aborted) return false;
    out = search.won ? StateList{search.won} : search.candidates.Take();
    SortCandidates(out);
    return true;
  };

  StateList path{firstState_};
  std::vector<StateList> pending(1);
  std::vector<size_t> heads(1, 0);  // the kids of pending[i] start at heads[i]
  if (!candidatesOf(firstState_, pending[0])) return;
  while (!path.empty()) {
    if (IsAborted()) return;
    const StatePtr cur = path.back();
    const StateList& kids = pending.back();
    const size_t head = heads.back();
    bool advance = false;
    if (head < kids.size()) {
      const State& k = *kids[head];
      const int64_t kValue = k.value();
      const int64_t curValue = cur->value();
      advance = kValue > curValue || kValue < 0 || curValue % 100 < kValue % 100;
    }
    if (advance) {
      const StatePtr k = kids[head];
      if (k->didWin()) {
        firstMove_ = k->firstMove();
        MyExtensions::DeepAdd(Shared().winningStates, k);
        return;
      }
      StateList next;
      if (!candidatesOf(k, next)) return;
      path.push_back(k);
      pending.push_back(std::move(next));
      heads.push_back(0);
      continue;
    }
    // Nothing better ahead of cur: never enter it again on this level.
    blackList.Add(*cur);
    if (blackList.Count() > blackListLimit) {
      PuzzleLog::Write("hard limit");
      return;
    }
    path.pop_back();
    pending.pop_back();
    heads.pop_back();
    if (!pending.empty()) ++heads.back();
    if (path.empty()) return;
    if (blackList.Contains(*path.back())) heads.back() = pending.back().size();
  }
}

void Solver::AddToBlackList(const State& state) {
  std::lock_guard lock(Shared().mutex);
  Shared().blackList.Add(state);
}

bool Solver::IsBlackList(const State& state) {
  std::lock_guard lock(Shared().mutex);
  return Shared().blackList.Contains(state);
}

void Solver::ClearBlackList() {
  std::lock_guard lock(Shared().mutex);
  Shared().blackList.Clear();
  Shared().winningStates.clear();
}

size_t Solver::BlackListCount() {
  std::lock_guard lock(Shared().mutex);
  return Shared().blackList.Count();
}

StateList Solver::winningStates() {
  std::lock_guard lock(Shared().mutex);
  return Shared().winningStates;
}

int Solver::levelNumber() {
  std::lock_guard lock(Shared().mutex);
  return Shared().levelNumber;
}
