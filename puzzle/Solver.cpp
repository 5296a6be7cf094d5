#include "puzzle/Solver.h"

#include <algorithm>
#include <array>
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

// The state of one look-ahead: the merged candidates and, once met, the won position that ends it;
// and what makes the loop check cheap: the hash codes of the look-ahead's root and its ancestors.
struct Solver::Search {
  CandidateList candidates;
  StatePtr won;
  bool aborted = false;
  uint64_t visited = 0;

  const State* root = nullptr;
  std::vector<uint64_t> rootCodes;  // open addressing; 0 marks a free slot

  static uint64_t Slot(uint64_t code) { return code == 0 ? 1 : code; }

  void SetRoot(const State& r) {
    root = &r;
    size_t chain = 0;
    for (const State* s = &r; s != nullptr; s = s->Parent().get()) ++chain;
    size_t size = 16;
    while (size < chain * 2) size *= 2;
    rootCodes.assign(size, 0);
    for (const State* s = &r; s != nullptr; s = s->Parent().get()) {
      const uint64_t code = Slot(s->hashCode());
      size_t i = code & (size - 1);
      while (rootCodes[i] != 0 && rootCodes[i] != code) i = (i + 1) & (size - 1);
      rootCodes[i] = code;
    }
  }

  // The same answer as child.IsLooping(): the few states between the child and the root are
  // compared directly, the root's long line of ancestors only when the code table has the child.
  bool Looping(const State& child) const {
    const State* s = child.Parent().get();
    for (; s != nullptr && s != root; s = s->Parent().get()) {
      if (s->Equals(child)) return true;
    }
    if (s == nullptr) return false;
    const uint64_t code = Slot(child.hashCode());
    const size_t mask = rootCodes.size() - 1;
    for (size_t i = code & mask; rootCodes[i] != 0; i = (i + 1) & mask) {
      if (rootCodes[i] == code) return root->HasState(child);
    }
    return false;
  }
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

namespace {

// What move generation needs of each tube, worked out once per position instead of once per pair.
struct TubeFacts {
  int32_t length;
  int32_t top;
  int32_t run;
};

}  // namespace

bool Solver::Collect(const StatePtr& pState, int64_t valueBase, int depth, Search& search) {
  if (IsAborted()) {
    search.aborted = true;
    return false;
  }
  BlackList& blackList = Shared().blackList;
  if (depth >= maxDepth || blackList.Contains(*pState)) return true;
  const State& p = *pState;
  const auto tubes = p.tubes();
  const auto sizes = p.tubesSizes();
  const auto n = static_cast<int32_t>(tubes.size());

  constexpr int32_t kFactsOnStack = 64;
  std::array<TubeFacts, kFactsOnStack> local;
  std::vector<TubeFacts> wide;
  TubeFacts* facts = local.data();
  if (n > kFactsOnStack) {
    wide.resize(static_cast<size_t>(n));
    facts = wide.data();
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = tubes[static_cast<size_t>(i)];
    facts[i] = {HexHelper::GetLength(t), HexHelper::GetLastDigit(t), HexHelper::GetSameColorLength(t)};
  }
  // CanMove on the facts; the rule against pouring straight back out is applied by skipping sources.
  const auto legal = [&](int32_t from, int32_t to) {
    const TubeFacts& source = facts[from];
    const TubeFacts& destination = facts[to];
    const int32_t capacity = sizes[static_cast<size_t>(to)];
    if (destination.length >= capacity) return false;
    if (destination.length > 0 && source.top != destination.top) return false;
    if (source.run < source.length) return true;
    if (destination.length > 0) return true;
    return sizes[static_cast<size_t>(from)] != capacity;
  };

  const int32_t force = p.childForceFrom();
  const std::optional<Move>& previous = p.move();
  const int32_t lastTo = previous ? previous->toIndex : -1;
  const int32_t lastFrom = previous ? previous->fromIndex : -1;
  // Below the top level only pours touching a tube of the previous pour are followed; the others
  // only count, and only their existence matters, so they are looked for only if nothing else counted.
  const bool onlyRelated = depth >= 1 && previous.has_value();
  const bool leaves = depth + 1 >= maxDepth;
  const auto usableSource = [&](int32_t from) {
    return !((force >= 0 && force != from) || from == lastTo || facts[from].length == 0);
  };

  int count = 0;
  enum class Next { Continue, Done, Failed };
  const auto tryChild = [&](int32_t from, int32_t to) {
    const Move move(from, to);
    if (leaves) {
      // A leaf is not searched further; it is only kept if it beats the base, so it is built on
      // the stack and copied to the heap only then.
      State child(pState, move);
      ++search.visited;
      if (child.didWin()) {
        search.won = std::make_shared<const State>(std::move(child));
        return Next::Done;
      }
      if (blackList.Contains(child) || search.Looping(child)) return Next::Continue;
      if (child.value() > valueBase)
        search.candidates.AddState(std::make_shared<const State>(std::move(child)));
      ++count;
      return Next::Continue;
    }
    auto child = std::make_shared<const State>(pState, move);
    ++search.visited;
    if (child->didWin()) {
      search.won = std::move(child);
      return Next::Done;
    }
    if (blackList.Contains(*child) || search.Looping(*child)) return Next::Continue;
    if (!Collect(child, valueBase, depth + 1, search)) return search.aborted ? Next::Failed : Next::Continue;
    if (search.won) return Next::Done;
    // The child's own deeper candidates were merged while it was searched; now the child itself.
    if (child->value() > valueBase) search.candidates.AddState(child);
    ++count;
    return Next::Continue;
  };

  for (int32_t from = 0; from < n; ++from) {
    if (!usableSource(from)) continue;
    if (!onlyRelated || from == lastFrom) {
      for (int32_t to = 0; to < n; ++to) {
        if (to == from || !legal(from, to)) continue;
        const Next next = tryChild(from, to);
        if (next != Next::Continue) return next == Next::Done;
      }
      continue;
    }
    const int32_t related[2] = {std::min(lastFrom, lastTo), std::max(lastFrom, lastTo)};
    for (const int32_t to : related) {
      if (to < 0 || to >= n || to == from || !legal(from, to)) continue;
      const Next next = tryChild(from, to);
      if (next != Next::Continue) return next == Next::Done;
    }
  }
  if (onlyRelated && count == 0) {
    for (int32_t from = 0; from < n && count == 0; ++from) {
      if (!usableSource(from) || from == lastFrom) continue;
      for (int32_t to = 0; to < n; ++to) {
        if (to != from && to != lastFrom && to != lastTo && legal(from, to)) {
          count = 1;
          break;
        }
      }
    }
  }
  return count > 0 || depth == 0;
}

std::optional<StateList> Solver::GetAllValiedChildrens(const StatePtr& pState, int64_t valueBase, int depth) {
  std::lock_guard lock(Shared().mutex);
  Search search;
  search.SetRoot(*pState);
  const bool found = Collect(pState, valueBase, depth, search);
  statesVisited_.fetch_add(search.visited, std::memory_order_relaxed);
  if (!found) return std::nullopt;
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
    search.SetRoot(*s);
    Collect(s, s->value(), 0, search);
    statesVisited_.store(search.visited, std::memory_order_relaxed);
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
