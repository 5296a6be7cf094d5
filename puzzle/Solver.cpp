#include "puzzle/Solver.h"

#include <mutex>

#include "puzzle/BlackList.h"
#include "puzzle/HexHelper.h"
#include "puzzle/LookAhead.h"
#include "puzzle/PuzzleLog.h"
#include "puzzle/RememberedPaths.h"

namespace {

// What every solver of one level key shares. The mutex is held by a worker for its whole search, so
// a new search starts only once the previous one (aborted or not) has let go. The searches that have
// not ended yet are listed under their own small lock, so the lists can be emptied without waiting
// for a search to run its course: it is aborted first.
struct SharedLists {
  std::mutex mutex;
  BlackList blackList;
  RememberedPaths winningStates;
  int levelNumber = -1;

  std::mutex runningMutex;
  std::vector<Solver*> running;
};

// Never destroyed: a solver still held in some static at exit may be joined after the other statics
// are gone, and its worker must still find the lists.
SharedLists& Shared() {
  static SharedLists& shared = *new SharedLists;
  return shared;
}

static_assert(LookAhead<16>::kMaxDepth == Solver::maxDepth);

// Boards up to this many tubes take the narrow look-ahead records, which is every board of the game.
constexpr size_t kNarrow = 16;

// One look-ahead per board width serves every search in turn (the shared lists' lock is held), so
// its memory is touched once and not for each hint. Never destroyed, like the shared lists.
template <size_t N>
LookAhead<N>& LookAheadOf() {
  static LookAhead<N>& look = *new LookAhead<N>;
  return look;
}

// The capacities of the board searched last, worked out once for all the hints on it.
std::shared_ptr<const BoardLayout> LayoutOf(std::vector<int32_t> sizes) {
  static std::mutex mutex;
  static std::shared_ptr<const BoardLayout>& last = *new std::shared_ptr<const BoardLayout>;
  std::lock_guard lock(mutex);
  if (!last || last->sizes != sizes) last = std::make_shared<const BoardLayout>(std::move(sizes));
  return last;
}

// Boards the packed encoding cannot represent are refused instead of searched.
bool Packable(const std::vector<int32_t>& tubes, const std::vector<int32_t>& sizes) {
  if (tubes.empty() || tubes.size() != sizes.size() || tubes.size() > Solver::maxTubes) return false;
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

Solver::Solver(std::vector<int32_t> tubes, std::vector<int32_t> tubesSizes, int _levelNumber, Mode mode)
    : levelKey_(_levelNumber) {
  rejected_ = !Packable(tubes, tubesSizes);
  if (rejected_) {
    firstState_ = std::make_shared<const State>(std::move(tubes), std::move(tubesSizes));
  } else {
    layout_ = LayoutOf(std::move(tubesSizes));
    firstState_ = std::make_shared<const State>(std::move(tubes), layout_);
  }
  if (rejected_) {
    PuzzleLog::Write("Hint search refused a board the solver cannot hold: " + firstState_->ToString());
    isDone_.store(true, std::memory_order_release);
    return;
  }
  {
    SharedLists& shared = Shared();
    std::lock_guard lock(shared.runningMutex);
    shared.running.push_back(this);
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
        shared.winningStates.Clear();
        shared.levelNumber = levelKey_;
      }
      // A position on a path found before answers at once, whatever the order of its tubes.
      firstMove_ = shared.winningStates.Find(*firstState_);
      if (!firstMove_) ThinkHuman();
    }
  }
  {
    SharedLists& shared = Shared();
    std::lock_guard lock(shared.runningMutex);
    std::erase(shared.running, this);
  }
  isDone_.store(true, std::memory_order_release);
}

std::optional<StateList> Solver::GetAllValiedChildrens(const StatePtr& pState, int64_t valueBase, int depth) {
  const auto tubes = pState->tubes();
  const auto sizes = pState->tubesSizes();
  if (!Packable({tubes.begin(), tubes.end()}, {sizes.begin(), sizes.end()})) {
    PuzzleLog::Write("Hint search refused a board the solver cannot hold: " + pState->ToString());
    return std::nullopt;
  }
  std::lock_guard lock(Shared().mutex);
  const auto collect = [&](auto& look) -> std::optional<StateList> {
    const size_t mark = look.Mark();
    uint64_t visited = 0;
    const uint32_t root = look.Root(*pState);
    const auto outcome =
        look.Run(root, look.LineOf(root), valueBase, depth, Shared().blackList, aborted_, visited);
    statesVisited_.fetch_add(visited, std::memory_order_relaxed);
    std::optional<StateList> list;
    if (outcome.found && !outcome.aborted) {
      std::vector<uint32_t> ids;
      look.TakeInOrder(ids);
      list.emplace();
      for (const uint32_t id : ids) list->push_back(look.Materialize(id, pState));
    }
    look.Release(mark);
    return list;
  };
  if (tubes.size() <= kNarrow) return collect(LookAheadOf<kNarrow>());
  return collect(LookAheadOf<maxTubes>());
}

void Solver::ThinkHuman() {
  if (firstState_->tubes().size() <= kNarrow) {
    Climb<kNarrow>();
  } else {
    Climb<maxTubes>();
  }
}

template <size_t N>
void Solver::Climb() {
  BlackList& blackList = Shared().blackList;
  if (firstState_->didWin() || blackList.Contains(*firstState_)) return;
  LookAhead<N>& look = LookAheadOf<N>();
  // The climb: the path from the first state (records of the look-ahead), and for each of its
  // positions the candidates of its look-ahead (kids), how many of them were tried, and where its
  // look-ahead's records begin. None of it becomes States; a won path is remembered as it is. Kept from
  // one search to the next (the shared lists' lock is held), so the lists keep their storage;
  // emptied on the way out, whichever way that is.
  struct Level {
    uint32_t position = 0;
    typename LookAhead<N>::Line line;
    std::vector<CandidateList::Entry> kids;
    size_t best = CandidateList::kUnknown;  // the best kid, when the look-ahead kept track of it
    size_t head = 0;
    size_t mark = 0;
  };
  static std::vector<Level>& levels = *new std::vector<Level>;  // never destroyed, like the shared lists
  size_t height = 0;                                            // levels in use
  struct Left {
    std::vector<Level>& levels;
    LookAhead<N>& look;
    ~Left() {
      for (Level& level : levels) level.kids.clear();
      look.Release(0);
    }
  } left{levels, look};
  uint64_t visited = 0;
  // Opens a level for record `position`: its look-ahead's candidates. False when the search was
  // aborted meanwhile.
  const auto open = [&](uint32_t position, size_t mark) {
    if (levels.size() == height) levels.emplace_back();
    Level& level = levels[height];
    level.position = position;
    level.head = 0;
    level.mark = mark;
    // A line is the line of the level below with the few records between.
    level.line = height == 0 ? look.LineOf(position)
                             : look.LineOf(position, &levels[height - 1].line, levels[height - 1].position);
    const auto outcome =
        look.Run(position, level.line, look.At(position).value, 0, blackList, aborted_, visited);
    statesVisited_.store(visited, std::memory_order_relaxed);
    if (outcome.aborted) return false;
    level.best = look.TakeEntries(level.kids);
    ++height;
    return true;
  };
  // Past the first few, a level's remaining candidates are sorted once instead of picked one by one.
  constexpr size_t kPicked = 8;

  const size_t start = look.Mark();
  if (!open(look.Root(*firstState_), start)) return;
  while (height > 0) {
    if (IsAborted()) return;
    Level& level = levels[height - 1];
    const int64_t curValue = look.At(level.position).value;
    // The candidates are tried best first, equal values in the order found.
    bool any;
    if (level.head == 0 && level.best != CandidateList::kUnknown) {
      std::swap(level.kids[0], level.kids[level.best]);
      any = true;
    } else if (level.head < kPicked) {
      any = CandidateList::BringBest(level.kids, level.head);
    } else {
      if (level.head == kPicked) CandidateList::SortRest(level.kids, level.head);
      any = level.head < level.kids.size();
    }
    bool advance = false;
    if (any) {
      const int64_t kValue = look.At(level.kids[level.head].id).value;
      advance = kValue > curValue || kValue < 0 || curValue % 100 < kValue % 100;
    }
    if (advance) {
      const uint32_t k = level.kids[level.head].id;
      if (look.At(k).Won()) {
        firstMove_ = look.FirstPour(k);
        look.Remember(k, Shared().winningStates, layout_);
        return;
      }
      if (!open(k, look.Mark())) return;
      continue;
    }
    // Nothing better ahead of the position: never enter it again on this level.
    look.List(level.position, blackList);
    if (blackList.Count() > blackListLimit) {
      PuzzleLog::Write("hard limit");
      return;
    }
    level.kids.clear();
    look.Release(level.mark);
    if (--height == 0) return;
    Level& parent = levels[height - 1];
    ++parent.head;
    if (look.Listed(parent.position, blackList)) parent.head = parent.kids.size();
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
  SharedLists& shared = Shared();
  {
    // A search still running works for the board being left; it ends at its next check.
    std::lock_guard lock(shared.runningMutex);
    for (Solver* solver : shared.running) solver->Abort();
  }
  std::lock_guard lock(shared.mutex);
  shared.blackList.Clear();
  shared.winningStates.Clear();
}

size_t Solver::BlackListCount() {
  std::lock_guard lock(Shared().mutex);
  return Shared().blackList.Count();
}

size_t Solver::WinningStatesCount() {
  std::lock_guard lock(Shared().mutex);
  return Shared().winningStates.Count();
}

int Solver::levelNumber() {
  std::lock_guard lock(Shared().mutex);
  return Shared().levelNumber;
}
