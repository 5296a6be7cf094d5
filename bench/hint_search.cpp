// The hint search on real positions: every catalogue level's start (assets/levels/*.txt) and 10,000
// positions reached from those starts by seeded random play. Each position is searched by the game's
// Solver and, side by side, by a literal baseline kept only here: the search exactly as first
// written, with the black list as a list of hash texts searched from the start, texts for every hash
// and plain lists for the candidates. Both must give the same hint; mismatches are printed.
//
// Run optimised:  bench_hint_search [--positions N] [--seed S] [--no-baseline] [google-benchmark flags]
// When there are no level files yet, boards are generated from the seed instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/HexHelper.h"
#include "puzzle/Level.h"
#include "puzzle/Move.h"
#include "puzzle/PuzzleLog.h"
#include "puzzle/Solver.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The literal baseline.

class LiteralState;
using LiteralPtr = std::shared_ptr<const LiteralState>;

class LiteralState {
 public:
  LiteralState(std::vector<int32_t> balls, std::shared_ptr<const std::vector<int32_t>> sizes)
      : tubes(std::move(balls)), tubesSizes(std::move(sizes)) {}
  LiteralState(LiteralPtr _parent, const Move& m)
      : tubes(_parent->tubes),
        tubesSizes(_parent->tubesSizes),
        parent(_parent),
        firstMove(_parent->firstMove),
        movesCount(_parent->movesCount + 1) {
    MakeMove(m);
  }

  bool CanMove(const Move& m) const {
    if (move && move->toIndex == m.fromIndex) return false;
    const int32_t i = HexHelper::GetLength(tubes[m.fromIndex]);
    const int32_t j = HexHelper::GetLength(tubes[m.toIndex]);
    const int32_t c = (*tubesSizes)[m.toIndex];
    if (i == 0 || j == c) return false;
    if (j > 0 && HexHelper::GetLastDigit(tubes[m.fromIndex]) != HexHelper::GetLastDigit(tubes[m.toIndex])) {
      return false;
    }
    if (HexHelper::GetSameColorLength(tubes[m.fromIndex]) < i) return true;
    if (j > 0) return true;
    return (*tubesSizes)[m.fromIndex] != c;
  }

  bool didWin() const {
    if (_didWin == 0) _didWin = CheckWin() ? 1 : -1;
    return _didWin == 1;
  }
  int64_t value() const {
    if (_value == 0) _value = CalcValue();
    return _value;
  }
  int64_t sortValue() const {
    if (!didWin()) return value();
    const double p = std::pow(10.0, static_cast<double>(tubes.size()) + 5.0);
    return p >= 9223372036854775808.0 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(p);
  }
  const std::string& hash() const {
    if (_hash.empty()) _hash = CalcHash();
    return _hash;
  }
  bool IsLooping() const { return parent && parent->HasState(hash()); }
  bool Equals(const LiteralState& other) const { return hash() == other.hash(); }
  std::optional<Move> GetMappedMove(const LiteralState& s) const {
    const int32_t f = parent->tubes[move->fromIndex];
    const int32_t t = parent->tubes[move->toIndex];
    int32_t from = -1, to = -1, last = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(s.tubes.size()); ++i) {
      if (s.tubes[i] == f && from < 0) from = i;
      if (s.tubes[i] == t && to < 0) to = i;
      if (s.tubes[i] == t) last = i;
    }
    if (from == to) to = last;
    if (from < 0 || to < 0) return std::nullopt;
    return Move(from, to);
  }

  std::vector<int32_t> tubes;
  std::shared_ptr<const std::vector<int32_t>> tubesSizes;
  mutable int64_t _value = 0;
  mutable std::string _hash;
  mutable int _didWin = 0;
  int32_t childForceFrom = -1;
  LiteralPtr parent;
  std::optional<Move> move;
  std::optional<Move> firstMove;
  int movesCount = 0;

 private:
  void MakeMove(const Move& m) {
    _value = 0;
    _hash.clear();
    while (CanMove(m)) {
      const int32_t digit = HexHelper::GetLastDigit(tubes[m.fromIndex]);
      tubes[m.fromIndex] = HexHelper::PopDigit(tubes[m.fromIndex]);
      tubes[m.toIndex] = HexHelper::PushDigit(tubes[m.toIndex], digit);
    }
    if (HexHelper::GetLastDigit(tubes[m.fromIndex]) == HexHelper::GetLastDigit(tubes[m.toIndex])) {
      childForceFrom = m.fromIndex;
    }
    move = m;
    if (!firstMove) firstMove = m;
  }
  bool CheckWin() const {
    for (int32_t t : tubes) {
      const int32_t run = HexHelper::GetSameColorLength(t);
      if (run != 0 && run != (*tubesSizes)[0]) return false;
    }
    return true;
  }
  int64_t CalcValue() const {
    if (didWin()) return -1;
    if (childForceFrom >= 0) return 1;
    std::vector<int32_t> first, second;
    for (size_t i = 0; i < tubes.size(); ++i) {
      const int32_t run = HexHelper::GetSameColorLength(tubes[i]);
      ((*tubesSizes)[i] == (*tubesSizes)[0] ? first : second).push_back(run);
    }
    std::sort(first.begin(), first.end(), std::greater<>());
    uint64_t v = 0;
    for (int32_t d : first) v = v * 10 + static_cast<uint64_t>(d);
    for (int32_t d : second) v = v * 10 + static_cast<uint64_t>(d);
    return static_cast<int64_t>(v);
  }
  std::string CalcHash() const {
    std::vector<int32_t> list(tubes);
    std::vector<int32_t> other;
    for (size_t i = list.size(); i-- > 0;) {
      if ((*tubesSizes)[i] != (*tubesSizes)[0]) {
        other.push_back(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    std::sort(list.begin(), list.end());
    std::string text;
    char buffer[16];
    for (int32_t t : list) {
      std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(t));
      text += "X";
      text += buffer;
    }
    for (int32_t t : other) {
      std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(t));
      text += "X";
      text += buffer;
    }
    return text;
  }
  bool HasState(const std::string& newHash) const {
    for (const LiteralState* s = this; s; s = s->parent.get()) {
      if (s->hash() == newHash) return true;
    }
    return false;
  }
};

// The baseline's static lists, as one object the benchmark hands to each baseline solver.
struct LiteralLists {
  std::vector<std::string> blackList;
  std::vector<LiteralPtr> winningStates;
  int levelNumber = -1;
};

class LiteralSolver {
 public:
  LiteralSolver(std::vector<int32_t> tubes, std::vector<int32_t> sizes, int key, LiteralLists& lists)
      : firstState(std::make_shared<const LiteralState>(
            std::move(tubes), std::make_shared<const std::vector<int32_t>>(std::move(sizes)))),
        blackList(lists.blackList),
        winningStates(lists.winningStates) {
    if (key != lists.levelNumber) {
      blackList.clear();
      winningStates.clear();
      lists.levelNumber = key;
    }
    Run();
  }

  std::optional<Move> firstMove;
  LiteralPtr firstState;
  uint64_t visited = 0;

 private:
  using List = std::vector<LiteralPtr>;

  void Run() {
    for (const auto& s : winningStates) {
      if (s->parent->hash() == firstState->hash()) {
        firstMove = s->GetMappedMove(*firstState);
        return;
      }
    }
    ThinkHuman();
  }

  bool IsBlackList(const LiteralState& s) const {
    return std::find(blackList.begin(), blackList.end(), s.hash()) != blackList.end();
  }
  void AddToBlackList(const LiteralState& s) {
    if (!IsBlackList(s)) blackList.push_back(s.hash());
  }
  static void AddState(List& list, const LiteralPtr& item) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i]->Equals(*item)) {
        if (item->movesCount < list[i]->movesCount) {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          list.push_back(item);
        }
        return;
      }
    }
    list.push_back(item);
  }

  std::optional<List> GetAllValiedChildrens(const LiteralPtr& pState, int64_t valueBase, int depth) {
    List list;
    if (depth > 3 || IsBlackList(*pState)) return list;
    int count = 0;
    const auto n = static_cast<int32_t>(pState->tubes.size());
    for (int32_t from = 0; from < n; ++from) {
      if (pState->childForceFrom >= 0 && pState->childForceFrom != from) continue;
      if (pState->move && pState->move->toIndex == from) continue;
      if (pState->tubes[from] == 0) continue;
      for (int32_t to = 0; to < n; ++to) {
        if (to == from) continue;
        const Move m(from, to);
        if (!pState->CanMove(m)) continue;
        if (depth >= 1 && pState->move && !pState->move->IsRelative(m)) {
          ++count;
          continue;
        }
        auto child = std::make_shared<const LiteralState>(pState, m);
        ++visited;
        if (child->didWin()) return List{child};
        if (IsBlackList(*child) || child->IsLooping()) continue;
        auto sub = GetAllValiedChildrens(child, valueBase, depth + 1);
        if (!sub) continue;
        if (sub->size() == 1 && (*sub)[0]->didWin()) return sub;
        for (const auto& x : *sub) AddState(list, x);
        if (child->value() > valueBase) AddState(list, child);
        ++count;
      }
    }
    if (count > 0 || depth == 0) return list;
    return std::nullopt;
  }

  static void Sort(List& list) {
    std::stable_sort(list.begin(), list.end(), [](const LiteralPtr& a, const LiteralPtr& b) {
      return a->sortValue() > b->sortValue();
    });
  }

  void ThinkHuman() {
    if (firstState->didWin() || IsBlackList(*firstState)) return;
    List candidates = *GetAllValiedChildrens(firstState, firstState->value(), 0);
    Sort(candidates);
    List path{firstState};
    std::vector<List> pending{candidates};
    while (true) {
      if (path.empty()) return;
      const LiteralPtr cur = path.back();
      List& kids = pending.back();
      if (!kids.empty()) {
        const LiteralPtr k = kids.front();
        if (k->value() > cur->value() || k->value() < 0 || cur->value() % 100 < k->value() % 100) {
          if (k->didWin()) {
            firstMove = k->firstMove;
            for (LiteralPtr s = k; s && s->parent; s = s->parent) winningStates.push_back(s);
            return;
          }
          path.push_back(k);
          List next = *GetAllValiedChildrens(k, k->value(), 0);
          Sort(next);
          pending.push_back(next);
          continue;
        }
      }
      AddToBlackList(*cur);
      if (blackList.size() > 10000) return;  // "hard limit"
      path.pop_back();
      pending.pop_back();
      if (!pending.empty() && !pending.back().empty()) pending.back().erase(pending.back().begin());
      if (path.empty()) return;
      if (IsBlackList(*path.back())) pending.back() = List{};
    }
  }

  std::vector<std::string>& blackList;
  List& winningStates;
};

// ---------------------------------------------------------------------------------------------
// Positions.

struct Position {
  std::vector<int32_t> tubes;
  std::vector<int32_t> sizes;
};

bool Packable(const Position& p) {
  if (p.tubes.empty()) return false;
  for (size_t i = 0; i < p.tubes.size(); ++i) {
    if (p.sizes[i] < 1 || p.sizes[i] > 7 || p.tubes[i] < 0) return false;
    if (HexHelper::GetLength(p.tubes[i]) > p.sizes[i]) return false;
  }
  return true;
}

std::optional<Position> FromLevel(const Level& level) {
  Position p;
  for (const auto& tube : level.stackBalls) {
    int32_t packed = 0;
    for (BallColor b : tube.ballsMap) {
      if (b == BallColor::None || tube.ballsMap.size() > 7) return std::nullopt;
      packed = HexHelper::PushDigit(packed, static_cast<int32_t>(b));
    }
    p.tubes.push_back(packed);
    p.sizes.push_back(tube.stackLimit);
  }
  if (!Packable(p)) return std::nullopt;
  return p;
}

std::vector<Position> CatalogueStarts(size_t& files) {
  std::vector<Position> starts;
  const std::filesystem::path dir = std::filesystem::path(BALLSORT_SOURCE_DIR) / "assets" / "levels";
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".txt") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  files = paths.size();
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const auto& line : Level::SplitLevelLines(text.str())) {
      if (auto p = FromLevel(Level(line))) starts.push_back(std::move(*p));
    }
  }
  return starts;
}

// Boards like the catalogue's when there is none: 3 to 11 colours of capacity 4 or 5, two empty tubes.
std::vector<Position> GeneratedStarts(std::mt19937_64& random, size_t count) {
  std::vector<Position> starts;
  for (size_t n = 0; n < count; ++n) {
    const int colours = 3 + static_cast<int>(random() % 9);
    const int capacity = random() % 4 == 0 ? 5 : 4;
    std::vector<int32_t> balls;
    for (int c = 1; c <= colours; ++c) balls.insert(balls.end(), static_cast<size_t>(capacity), c);
    std::shuffle(balls.begin(), balls.end(), random);
    Position p;
    p.tubes.assign(static_cast<size_t>(colours + 2), 0);
    p.sizes.assign(p.tubes.size(), capacity);
    for (size_t i = 0; i < balls.size(); ++i) {
      auto& t = p.tubes[i / static_cast<size_t>(capacity)];
      t = HexHelper::PushDigit(t, balls[i]);
    }
    starts.push_back(std::move(p));
  }
  return starts;
}

// One pour as the board plays it: the top run goes as far as it fits onto an empty tube or its colour.
bool Pour(Position& p, size_t from, size_t to) {
  int32_t& source = p.tubes[from];
  int32_t& destination = p.tubes[to];
  if (from == to || source == 0 || HexHelper::GetLength(destination) >= p.sizes[to]) return false;
  const int32_t colour = HexHelper::GetLastDigit(source);
  if (destination != 0 && HexHelper::GetLastDigit(destination) != colour) return false;
  while (source != 0 && HexHelper::GetLastDigit(source) == colour &&
         HexHelper::GetLength(destination) < p.sizes[to]) {
    source = HexHelper::PopDigit(source);
    destination = HexHelper::PushDigit(destination, colour);
  }
  return true;
}

// Seeded random play: from a random start, one random legal pour after another, each position
// reached being one hint request. A walk ends after 1 to 40 pours, at a won position, or where no
// pour is left; the positions of one walk belong to one level and share its key, as in the game.
std::vector<std::vector<Position>> RandomPlay(const std::vector<Position>& starts, std::mt19937_64& random,
                                              size_t count) {
  std::vector<std::vector<Position>> walks;
  size_t total = 0;
  while (total < count) {
    Position p = starts[random() % starts.size()];
    const int moves = 1 + static_cast<int>(random() % 40);
    std::vector<Position> walk;
    for (int m = 0; m < moves && total + walk.size() < count; ++m) {
      std::vector<std::pair<size_t, size_t>> legal;
      for (size_t f = 0; f < p.tubes.size(); ++f) {
        for (size_t t = 0; t < p.tubes.size(); ++t) {
          Position probe = p;
          if (Pour(probe, f, t)) legal.emplace_back(f, t);
        }
      }
      if (legal.empty()) break;
      const auto [f, t] = legal[random() % legal.size()];
      Pour(p, f, t);
      walk.push_back(p);
    }
    total += walk.size();
    if (!walk.empty()) walks.push_back(std::move(walk));
  }
  return walks;
}

std::string Text(const Position& p) {
  std::string s;
  char buffer[32];
  for (size_t i = 0; i < p.tubes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%s%x/%d", i ? " " : "", static_cast<unsigned>(p.tubes[i]),
                  p.sizes[i]);
    s += buffer;
  }
  return s;
}

std::string Text(const std::optional<Move>& m) {
  return m ? m->ToString() : "no move";
}

// ---------------------------------------------------------------------------------------------
// Measurement.

struct Figures {
  std::vector<double> micros;
  uint64_t visited = 0;
  size_t answered = 0;
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t index =
      std::min(v.size() - 1, static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())) - 1));
  return v[index];
}

void Report(const char* name, const Figures& f) {
  std::printf(
      "  %-9s median %9.1f us   p99 %10.1f us   worst %11.1f us   visited %12llu   answered %5.1f%%\n", name,
      Percentile(f.micros, 0.5), Percentile(f.micros, 0.99),
      f.micros.empty() ? 0.0 : *std::max_element(f.micros.begin(), f.micros.end()),
      static_cast<unsigned long long>(f.visited),
      f.micros.empty() ? 0.0
                       : 100.0 * static_cast<double>(f.answered) / static_cast<double>(f.micros.size()));
}

int g_key = 100000;

// Searches every position with the game's solver and with the baseline, one level key per group.
void Compare(const char* title, const std::vector<std::vector<Position>>& groups, bool baseline) {
  Figures fast, literal;
  std::vector<double> ratios;
  size_t mismatches = 0, positions = 0, lookups = 0;
  LiteralLists lists;
  for (const auto& group : groups) {
    const int key = ++g_key;
    for (const Position& p : group) {
      ++positions;
      const auto t0 = std::chrono::steady_clock::now();
      Solver solver(p.tubes, p.sizes, key, Solver::Mode::Inline);
      const auto t1 = std::chrono::steady_clock::now();
      const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
      fast.micros.push_back(us);
      fast.visited += solver.statesVisited();
      if (solver.hasSolution()) ++fast.answered;
      if (solver.hasSolution() && solver.statesVisited() == 0) ++lookups;
      if (!baseline) continue;
      const auto t2 = std::chrono::steady_clock::now();
      LiteralSolver reference(p.tubes, p.sizes, key, lists);
      const auto t3 = std::chrono::steady_clock::now();
      const double lus = std::chrono::duration<double, std::micro>(t3 - t2).count();
      literal.micros.push_back(lus);
      literal.visited += reference.visited;
      if (reference.firstMove) ++literal.answered;
      ratios.push_back(lus / std::max(us, 1e-3));
      if (reference.firstMove != solver.firstMove() || reference.visited != solver.statesVisited()) {
        if (++mismatches <= 10) {
          std::printf("  MISMATCH %s: solver %s (%llu visited), baseline %s (%llu visited)\n",
                      Text(p).c_str(), Text(solver.firstMove()).c_str(),
                      static_cast<unsigned long long>(solver.statesVisited()),
                      Text(reference.firstMove).c_str(), static_cast<unsigned long long>(reference.visited));
        }
      }
    }
  }
  std::printf("%s: %zu positions, %zu answered from a remembered path\n", title, positions, lookups);
  Report("solver", fast);
  if (baseline) {
    Report("baseline", literal);
    std::printf("  speed-up at the median %.1fx (median of per-position ratios %.1fx), mismatches %zu\n",
                Percentile(literal.micros, 0.5) / std::max(Percentile(fast.micros, 0.5), 1e-3),
                Percentile(ratios, 0.5), mismatches);
  }
}

std::vector<std::vector<Position>> Alone(const std::vector<Position>& positions) {
  std::vector<std::vector<Position>> groups;
  for (const auto& p : positions) groups.push_back({p});
  return groups;
}

std::vector<Position> g_sample;

void BM_HintSearch(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    const Position& p = g_sample[i++ % g_sample.size()];
    Solver solver(p.tubes, p.sizes, ++g_key, Solver::Mode::Inline);
    benchmark::DoNotOptimize(solver.firstMove());
  }
}
BENCHMARK(BM_HintSearch)->Unit(benchmark::kMicrosecond);

void BM_HintSearchLiteral(benchmark::State& state) {
  size_t i = 0;
  LiteralLists lists;
  for (auto _ : state) {
    const Position& p = g_sample[i++ % g_sample.size()];
    LiteralSolver solver(p.tubes, p.sizes, ++g_key, lists);
    benchmark::DoNotOptimize(solver.firstMove);
  }
}
BENCHMARK(BM_HintSearchLiteral)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  size_t count = 10000;
  uint64_t seed = 20240601;
  bool baseline = true;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--positions") == 0 && i + 1 < argc) {
      count = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--no-baseline") == 0) {
      baseline = false;
    } else {
      rest.push_back(argv[i]);
    }
  }
  PuzzleLog::SetSink([](const std::string&) {});  // "hard limit" lines would drown the report
  std::mt19937_64 random(seed);
  size_t files = 0;
  std::vector<Position> starts = CatalogueStarts(files);
  const bool generated = starts.empty();
  if (generated) starts = GeneratedStarts(random, 300);
  std::printf("hint search, seed %llu, %s\n", static_cast<unsigned long long>(seed),
              generated ? "no level files: generated boards" : "catalogue levels");
  if (!generated) std::printf("  %zu level files\n", files);
  // Each start alone, with a fresh key: a first hint on a level.
  Compare(generated ? "generated starts" : "catalogue starts", Alone(starts), baseline);
  const auto walks = RandomPlay(starts, random, count);
  // The walks as the game asks them: the positions of one walk share their level's lists.
  Compare("random play, one key per walk", walks, baseline);
  // The same positions each with a fresh key, so that no request benefits from an earlier one.
  std::vector<Position> played;
  for (const auto& walk : walks) played.insert(played.end(), walk.begin(), walk.end());
  Compare("random play, each position alone", Alone(played), baseline);

  // Google Benchmark timings on the first 500 positions of the catalogue starts, each alone.
  g_sample.assign(starts.begin(),
                  starts.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(starts.size(), 500)));
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
