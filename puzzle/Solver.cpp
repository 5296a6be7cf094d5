#include "puzzle/Solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <new>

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

// Never destroyed: a solver still held in some static at exit may be joined after the other statics
// are gone, and its worker must still find the lists.
SharedLists& Shared() {
  static SharedLists& shared = *new SharedLists;
  return shared;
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

// Storage for the states of one search, released in stack order: the states made for a level of
// the climb die together when the climb backs out of that level, so nothing is freed one by one and
// nothing is counted. It hands out non-owning pointers; whatever must outlive the search is copied
// out with State::Detached.
class Solver::Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { Release(0); }

  StatePtr Make(const StatePtr& parent, const Move& move) {
    // Chunks are kept for the next search and are not cleared: every slot is constructed before use.
    if (used_ == chunks_.size() * kChunk) chunks_.push_back(std::unique_ptr<Slot[]>(new Slot[kChunk]));
    State* state = new (At(used_)) State(parent, move);
    ++used_;
    return StatePtr(StatePtr(), state);
  }
  StatePtr Make(const StatePtr& parent, const Move& move, const State::Preview& preview) {
    if (used_ == chunks_.size() * kChunk) chunks_.push_back(std::unique_ptr<Slot[]>(new Slot[kChunk]));
    State* state = new (At(used_)) State(parent, move, preview);
    ++used_;
    return StatePtr(StatePtr(), state);
  }
  size_t Mark() const { return used_; }
  // Gives memory back after an unusually large search, keeping enough for a usual one.
  void Trim() {
    if (used_ == 0 && chunks_.size() > kKeptChunks) chunks_.resize(kKeptChunks);
  }
  // Destroys every state made since `mark`, newest first.
  void Release(size_t mark) {
    while (used_ > mark) {
      --used_;
      std::launder(reinterpret_cast<State*>(At(used_)))->~State();
    }
  }

 private:
  struct Slot {
    alignas(State) std::byte bytes[sizeof(State)];
  };
  static constexpr size_t kChunk = 1024;
  static constexpr size_t kKeptChunks = 16;

  void* At(size_t index) { return chunks_[index / kChunk][index % kChunk].bytes; }

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  size_t used_ = 0;
};

namespace {

// What move generation needs of each tube, worked out once per position instead of once per pair.
struct TubeFacts {
  int32_t length;
  int32_t top;
  int32_t run;
};

// The facts of one position's tubes and, for boards of up to 64 tubes, the masks that find the
// pours: the empty tubes, the tubes holding balls, and per colour the tubes showing it with room.
struct Facts {
  std::vector<TubeFacts> tubes;
  std::array<uint64_t, 16> showing{};
  std::array<uint64_t, 16> topped{};  // per colour the tubes with that colour on top, room or not
  uint64_t empty = 0;
  uint64_t occupied = 0;
};

}  // namespace

// The state of one look-ahead: the merged candidates and, once met, the won position that ends it;
// and what makes the loop check cheap: the hash codes of the look-ahead's root and its ancestors.
struct Solver::Search {
  Arena* arena = nullptr;  // none: the states are owned (for callers outside the solver)
  CandidateList candidates;
  StatePtr won;
  bool aborted = false;
  uint64_t visited = 0;

  // Move generation's facts of the position at each level of the climb below the look-ahead's root.
  std::vector<std::unique_ptr<Facts>> levels;
  size_t level = 0;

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

  // False when no state from `parent` up to the root's first state has the hash code `code`: then
  // a child of `parent` with that code is not looping.
  bool MayLoop(const State& parent, uint64_t code) const {
    const State* s = &parent;
    for (; s != nullptr && s != root; s = s->Parent().get()) {
      if (s->hashCode() == code) return true;
    }
    if (s == nullptr) return false;
    const uint64_t slot = Slot(code);
    const size_t mask = rootCodes.size() - 1;
    for (size_t i = slot & mask; rootCodes[i] != 0; i = (i + 1) & mask) {
      if (rootCodes[i] == slot) return true;
    }
    return false;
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

bool Solver::Collect(const StatePtr& pState, int64_t valueBase, int depth, Search& search,
                     bool childOfSearch) {
  if (IsAborted()) {
    search.aborted = true;
    return false;
  }
  BlackList& blackList = Shared().blackList;
  // A child is looked up in the black list by its parent before it is searched; only the position a
  // look-ahead starts from is looked up here.
  if (depth >= maxDepth || (!childOfSearch && blackList.Contains(*pState))) return true;
  const State& p = *pState;
  const auto tubes = p.tubes();
  const auto sizes = p.tubesSizes();
  const auto n = static_cast<int32_t>(tubes.size());

  // The facts of a child are its parent's with the two poured tubes redone, so only the position a
  // look-ahead starts from (and a board too wide for the masks) has them built tube by tube.
  // Each level's facts stay where they are while deeper levels are added.
  while (search.levels.size() <= search.level) search.levels.push_back(std::make_unique<Facts>());
  Facts& level = *search.levels[search.level];
  level.tubes.resize(static_cast<size_t>(n));
  TubeFacts* facts = level.tubes.data();
  const std::optional<Move>& previous = p.move();
  const int32_t lastTo = previous ? previous->toIndex : -1;
  const int32_t lastFrom = previous ? previous->fromIndex : -1;
  const auto factsOf = [&](int32_t i) -> TubeFacts {
    return {p.TubeLength(static_cast<size_t>(i)), HexHelper::GetLastDigit(tubes[static_cast<size_t>(i)]),
            p.TubeRun(static_cast<size_t>(i))};
  };
  // Where tube `i` stands in the masks: its bit in `empty` or `occupied`, and in the entry of its
  // top colour in `showing` while it has room.
  const auto place = [&](int32_t i, const TubeFacts& f, bool in) {
    const uint64_t bit = uint64_t{1} << i;
    const int32_t capacity = sizes[static_cast<size_t>(i)];
    uint64_t* set = nullptr;
    if (f.length == 0) {
      if (capacity > 0) set = &level.empty;
    } else {
      level.occupied = in ? (level.occupied | bit) : (level.occupied & ~bit);
      uint64_t& topped = level.topped[static_cast<size_t>(f.top)];
      topped = in ? (topped | bit) : (topped & ~bit);
      if (f.length < capacity) set = &level.showing[static_cast<size_t>(f.top)];
    }
    if (set != nullptr) *set = in ? (*set | bit) : (*set & ~bit);
  };
  const bool derived = childOfSearch && n <= 64 && search.level > 0 && lastFrom >= 0 && lastFrom < n &&
                       lastTo >= 0 && lastTo < n && lastFrom != lastTo;
  if (derived) {
    const Facts& above = *search.levels[search.level - 1];
    std::copy_n(above.tubes.data(), n, facts);
    level.showing = above.showing;
    level.topped = above.topped;
    level.empty = above.empty;
    level.occupied = above.occupied;
    for (const int32_t i : {lastFrom, lastTo}) {
      place(i, facts[i], false);
      facts[i] = factsOf(i);
      place(i, facts[i], true);
    }
  } else {
    level.showing.fill(0);
    level.topped.fill(0);
    level.empty = 0;
    level.occupied = 0;
    for (int32_t i = 0; i < n; ++i) {
      facts[i] = factsOf(i);
      if (i < 64) place(i, facts[i], true);
    }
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
  // Below the top level only pours touching a tube of the previous pour are followed; the others
  // only count, and only their existence matters, so they are looked for only if nothing else counted.
  const bool onlyRelated = depth >= 1 && previous.has_value();
  const bool leaves = depth + 1 >= maxDepth;
  const auto usableSource = [&](int32_t from) {
    return !((force >= 0 && force != from) || from == lastTo || facts[from].length == 0);
  };

  int count = 0;
  enum class Next { Continue, Done, Failed };
  // A leaf is only built when it is kept: won, or new to the candidates. The others are judged on
  // a preview of the pour, and where the preview cannot tell (a hash code that some ancestor or
  // black-listed position shares) the child is built and judged as usual.
  const bool preview = p.CanPreview();
  State::Preview look;
  const auto build = [&](const Move& move) -> StatePtr {
    if (preview) {
      return search.arena ? search.arena->Make(pState, move, look)
                          : std::make_shared<const State>(pState, move, look);
    }
    return search.arena ? search.arena->Make(pState, move) : std::make_shared<const State>(pState, move);
  };
  const auto tryChild = [&](int32_t from, int32_t to) {
    const Move move(from, to);
    // Where the codes show no black-listed position and no ancestor like the child, the full
    // comparisons are skipped.
    bool maybeBlack = true;
    bool maybeLoop = true;
    if (preview) {
      p.PreviewChild(move, look);
      // A leaf no better than the root is never kept, and once some child has counted, whether it
      // is black-listed or looping changes nothing: only the visit is left to count.
      if (leaves && !look.won && look.value <= valueBase && count > 0) {
        ++search.visited;
        return Next::Continue;
      }
      if (!look.won) {
        maybeBlack = blackList.MayContain(look.hashCode);
        maybeLoop = search.MayLoop(p, look.hashCode);
      }
      if (leaves && !look.won && !maybeBlack && !maybeLoop) {
        ++search.visited;
        if (look.value > valueBase) {
          search.candidates.AddPreviewed(look, p.MovesCount() + 1, [&] { return build(move); });
        }
        ++count;
        return Next::Continue;
      }
    }
    StatePtr child = build(move);
    ++search.visited;
    if (child->didWin()) {
      search.won = std::move(child);
      return Next::Done;
    }
    if ((maybeBlack && blackList.Contains(*child)) || (maybeLoop && search.Looping(*child))) {
      return Next::Continue;
    }
    // A leaf's look-ahead is empty: no call needed.
    if (!leaves) {
      ++search.level;
      const bool searched = Collect(child, valueBase, depth + 1, search, true);
      --search.level;
      if (!searched) return search.aborted ? Next::Failed : Next::Continue;
    }
    if (search.won) return Next::Done;
    // The child's own deeper candidates were merged while it was searched; now the child itself.
    if (child->value() > valueBase) search.candidates.AddState(child);
    ++count;
    return Next::Continue;
  };

  if (n <= 64) {
    // The same pairs in the same order, found with bit masks: for each source, the destinations
    // that take its top colour are the tubes showing that colour with room, and the empty tubes
    // unless the source is a finished single-colour tube and the empty tube has its capacity.
    const std::array<uint64_t, 16>& showing = level.showing;
    const uint64_t empty = level.empty;
    uint64_t usable = level.occupied;
    if (lastTo >= 0 && lastTo < n) usable &= ~(uint64_t{1} << lastTo);
    if (force >= 0) usable &= force < n ? uint64_t{1} << force : 0;
    const auto destinations = [&](int32_t from) {
      const TubeFacts& f = facts[from];
      uint64_t to = showing[static_cast<size_t>(f.top)] | empty;
      if (f.run == f.length) to &= ~(empty & p.SameSizeTubes(static_cast<size_t>(from)));
      return to & ~(uint64_t{1} << from);
    };
    uint64_t related = 0;
    if (onlyRelated) {
      if (lastFrom >= 0 && lastFrom < n) related |= uint64_t{1} << lastFrom;
      if (lastTo >= 0 && lastTo < n) related |= uint64_t{1} << lastTo;
    }
    // Below the top level a source other than the previous pour's can only feed the two tubes of
    // that pour: those are tried, the others would give nothing.
    uint64_t tried = usable;
    if (onlyRelated) {
      uint64_t feeders = 0;
      for (const int32_t r : {lastFrom, lastTo}) {
        if (r < 0 || r >= n) continue;
        const TubeFacts& f = facts[r];
        if (f.length >= sizes[static_cast<size_t>(r)]) continue;
        feeders |= f.length == 0 ? level.occupied : level.topped[static_cast<size_t>(f.top)];
      }
      if (lastFrom >= 0 && lastFrom < n) feeders |= uint64_t{1} << lastFrom;
      tried &= feeders;
    }
    for (uint64_t sources = tried; sources != 0; sources &= sources - 1) {
      const auto from = static_cast<int32_t>(std::countr_zero(sources));
      uint64_t targets = destinations(from);
      if (onlyRelated && from != lastFrom) targets &= related;
      for (; targets != 0; targets &= targets - 1) {
        const Next next = tryChild(from, static_cast<int32_t>(std::countr_zero(targets)));
        if (next != Next::Continue) return next == Next::Done;
      }
    }
    if (onlyRelated && count == 0) {
      for (uint64_t sources = usable; sources != 0; sources &= sources - 1) {
        const auto from = static_cast<int32_t>(std::countr_zero(sources));
        if (from != lastFrom && (destinations(from) & ~related) != 0) {
          count = 1;
          break;
        }
      }
    }
    return count > 0 || depth == 0;
  }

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
  // One arena serves every search in turn (the shared lists' lock is held), so its memory is
  // touched once and not for each hint. Emptied on the way out, whichever way that is.
  static Arena& arena = *new Arena;  // never destroyed, like the shared lists
  struct Emptied {
    Arena& arena;
    ~Emptied() {
      arena.Release(0);
      arena.Trim();
    }
  } emptied{arena};
  // Kept like the arena, so its tables and lists have their size from the searches before.
  static Search& search = *new Search;
  search.arena = &arena;
  search.won.reset();
  search.candidates.Clear();
  search.aborted = false;
  search.visited = 0;
  search.level = 0;
  // Candidates of `s`, best first; false when the search was aborted meanwhile.
  const auto candidatesOf = [&](const StatePtr& s, StateList& out) {
    search.won.reset();
    search.candidates.Clear();
    search.SetRoot(*s);
    Collect(s, s->value(), 0, search);
    statesVisited_.store(search.visited, std::memory_order_relaxed);
    if (search.aborted) return false;
    // Highest sortValue first; equal keys keep the order in which the look-ahead found them, so the
    // same board always gives the same hint.
    if (search.won) {
      out.assign(1, search.won);
    } else {
      search.candidates.TakeSorted(out);
    }
    return true;
  };

  // The climb: the path from the first state, and for each level its candidates (kids), where its
  // untried kids start and where its look-ahead's states begin in the arena. Kept like the arena,
  // so the lists of each level keep their storage from one hint to the next.
  struct Climb {
    StateList path;
    std::vector<StateList> kids;
    std::vector<size_t> heads;
    std::vector<size_t> marks;
  };
  static Climb& climb = *new Climb;
  struct Left {
    Climb& climb;
    ~Left() {
      climb.path.clear();
      for (StateList& list : climb.kids) list.clear();
    }
  } left{climb};
  StateList& path = climb.path;
  std::vector<size_t>& heads = climb.heads;
  std::vector<size_t>& marks = climb.marks;
  path.assign(1, firstState_);
  heads.assign(1, 0);
  marks.assign(1, arena.Mark());
  if (climb.kids.empty()) climb.kids.emplace_back();
  if (!candidatesOf(firstState_, climb.kids[0])) return;
  while (!path.empty()) {
    if (IsAborted()) return;
    const size_t depth = path.size() - 1;
    const StatePtr& cur = path.back();
    const StateList& kids = climb.kids[depth];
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
        MyExtensions::DeepAdd(Shared().winningStates, k->Detached());
        return;
      }
      marks.push_back(arena.Mark());
      if (climb.kids.size() == depth + 1) climb.kids.emplace_back();
      if (!candidatesOf(k, climb.kids[depth + 1])) return;
      path.push_back(k);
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
    climb.kids[depth].clear();
    heads.pop_back();
    arena.Release(marks.back());
    marks.pop_back();
    if (!heads.empty()) ++heads.back();
    if (path.empty()) return;
    if (blackList.Contains(*path.back())) heads.back() = climb.kids[depth - 1].size();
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
