// The exact solver before and after: the plain A* that stores every child it makes (the first version
// of the proof, kept behind Limits::plainSearch) against the default search. Seeded boards of 8 and
// 11 colours at capacities 4 and 5 with 2 to 9 spare tubes, then the level catalogue. For each board
// set it prints the median and worst time and the median and peak memory the solve allocated, for
// both searches and their ratio, and checks that both agree on every shortest length (and that every
// solution plays through). Exits 1 when any board disagrees. Last, the times of what validate asks
// of the solver.
//
//   bench_exact_solver [--boards N]   N boards per count of spare tubes and layout (default 10)
//                      [--each]       a line per seeded board
//                      [--only NAME]  just that board, e.g. "dealt 11c cap5 6e #9"
//                      [--states N]   the position budget of both searches
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/CatalogueValidator.h"
#include "puzzle/ExactSolver.h"
#include "puzzle/Level.h"
#include "puzzle/MovesLimitTables.h"

// Every allocation of the process goes through these counters, so the bytes a solve holds at its
// peak are read directly, the same way for both searches in one process.
namespace {
// Holds the usable size of the blocks currently allocated. Its constexpr initial value is in place
// before dynamic initialisation starts, so allocations made by other static constructors are
// counted properly too.
std::atomic<std::size_t> liveBytes{0};
// High-water mark of liveBytes. Counted only raises it; Measure sets it back to the current level
// before each solve.
std::atomic<std::size_t> peakBytes{0};

// Charges the block's usable size, not the size asked for. Uncounted sees just the pointer, so
// both must take the same figure from the allocator or liveBytes would drift with each allocation
// and release.
void* Counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now =
      liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  std::size_t peak = peakBytes.load(std::memory_order_relaxed);
  // Raises the peak without a lock. A failed exchange reloads peak with the value another thread
  // stored, so the loop ends either when this thread's figure is in or when a figure at least as
  // high is already there.
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}

void Uncounted(void* p) {
  if (p == nullptr) return;
  // The size has to be read before std::free, because the block may not be inspected afterwards.
  liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

void* AlignedAlloc(std::size_t n, std::align_val_t a) {
  const std::size_t align = static_cast<std::size_t>(a);
  // Rounds the size up to a multiple of the alignment, as std::aligned_alloc expects: 65 bytes at
  // alignment 32 become (65 + 31) / 32 * 32 = 96, and 0 bytes at alignment 64 become 64.
  return std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align);
}
}  // namespace

// A request for 0 bytes asks malloc for 1. malloc(0) may return null, which Counted would turn
// into bad_alloc, while operator new must return a usable pointer for size 0.
void* operator new(std::size_t n) {
  return Counted(std::malloc(std::max<std::size_t>(n, 1)));
}
void* operator new[](std::size_t n) {
  return Counted(std::malloc(std::max<std::size_t>(n, 1)));
}
void* operator new(std::size_t n, std::align_val_t a) {
  return Counted(AlignedAlloc(n, a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return Counted(AlignedAlloc(n, a));
}
// Null is tested here before Counted is called, since Counted throws on null and an exception
// leaving a noexcept function ends the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  void* p = std::malloc(std::max<std::size_t>(n, 1));
  return p ? Counted(p) : nullptr;
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  void* p = std::malloc(std::max<std::size_t>(n, 1));
  return p ? Counted(p) : nullptr;
}
void operator delete(void* p) noexcept {
  Uncounted(p);
}
void operator delete[](void* p) noexcept {
  Uncounted(p);
}
// The size passed in is ignored: Uncounted subtracts the usable size that Counted added, which can
// be larger than the size of the object.
void operator delete(void* p, std::size_t) noexcept {
  Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Uncounted(p);
}
// Memory from std::aligned_alloc is released with std::free, so the aligned forms share Uncounted
// with the plain ones.
void operator delete(void* p, std::align_val_t) noexcept {
  Uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  Uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  Uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  Uncounted(p);
}

namespace {

using Board = std::vector<ExactSolver::Tube>;

struct Run {
  double ms = 0;
  std::size_t peak = 0;  // bytes the solve allocated at its peak
  ExactSolver::Result result;
};

// Solves the board once and reads both costs around that single call. The counting in operator new
// and delete runs inside the timed span, for both searches alike.
Run Measure(const ExactSolver& solver, const Board& board) {
  Run run;
  const std::size_t before = liveBytes.load();
  // Starting the peak at the current level leaves out what is already held, such as the board and
  // the results kept from earlier solves. It also keeps the unsigned subtraction below from
  // wrapping, because the peak cannot fall under this value.
  peakBytes.store(before);
  const auto start = std::chrono::steady_clock::now();
  run.result = solver.Solve(board);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.peak = peakBytes.load() - before;
  return run;
}

// A board as the level generator lays them out: "full", every colour tube full and the spare tubes
// empty, or "dealt", the balls dealt at random over all tubes with the empty ones last (and the first
// tube full, as a level line needs). Never a tube sorted from the start.
Board SeededBoard(int colors, int capacity, int empties, std::uint64_t seed, bool dealt) {
  // The same seed gives the same board on each run. The standard fixes the engine's sequence, and
  // the draws below use a plain modulo, where std::shuffle may order things differently from one
  // library to another.
  std::mt19937_64 random(seed);
  // A rejected board is thrown away whole and built again. The generator carries on from where it
  // stopped, so the next attempt draws different numbers.
  for (;;) {
    std::vector<int> balls;
    for (int c = 1; c <= colors; ++c)
      for (int k = 0; k < capacity; ++k) balls.push_back(c);
    // Fisher-Yates shuffle from the back: position i - 1 is swapped with one of the first i
    // positions, itself included.
    for (std::size_t i = balls.size(); i > 1; --i) std::swap(balls[i - 1], balls[random() % i]);
    Board board(static_cast<std::size_t>(colors + empties), ExactSolver::Tube{capacity, {}});
    if (dealt) {
      // Each ball picks among the tubes that still have room, with no regard to how full they are.
      // There is room for each ball, since the tubes hold at least colors * capacity: 8 colours at
      // capacity 4 with 2 spare tubes give 32 balls for 40 places.
      for (int b : balls) {
        std::vector<std::size_t> open;
        for (std::size_t t = 0; t < board.size(); ++t)
          if (static_cast<int>(board[t].balls.size()) < capacity) open.push_back(t);
        board[open[random() % open.size()]].balls.push_back(b);
      }
      // Moves the empty tubes to the end and keeps the others in their order. The check for a full
      // first tube must follow, because this step decides which tube is first.
      std::stable_partition(board.begin(), board.end(), [](const auto& t) { return !t.balls.empty(); });
      if (static_cast<int>(board.front().balls.size()) != capacity) continue;
    } else {
      // Fills the tubes in turn: at capacity 4, balls 0 to 3 go to tube 0 and ball 4 starts tube
      // 1. Tubes from index colors onwards stay empty.
      for (std::size_t i = 0; i < balls.size(); ++i)
        board[i / static_cast<std::size_t>(capacity)].balls.push_back(balls[i]);
    }
    // Only a full tube of one colour counts as sorted; a part-filled tube of one colour is
    // accepted.
    const bool sortedTube = std::any_of(board.begin(), board.end(), [&](const auto& t) {
      return static_cast<int>(t.balls.size()) == capacity &&
             std::all_of(t.balls.begin(), t.balls.end(), [&](int b) { return b == t.balls.front(); });
    });
    if (!sortedTube) return board;
  }
}

// Plays the pours on its own copy, so the caller's board is left as it was. Each pour must move
// exactly the number of balls the solver recorded, and at least one, and the last position must be
// won.
bool Replays(Board board, const std::vector<ExactSolver::Pour>& pours) {
  const int capacity = board.front().capacity;
  for (const auto& p : pours)
    if (ExactSolver::ApplyPour(board, p.from, p.to) != p.balls || p.balls == 0) return false;
  return ExactSolver::IsWon(board, capacity);
}

// What disagrees between the two answers for one board, or an empty text.
std::string Disagreement(const Board& board, const ExactSolver::Result& before,
                         const ExactSolver::Result& after) {
  using O = ExactSolver::Outcome;
  const auto length = [](const ExactSolver::Result& r) { return static_cast<int>(r.pours.size()); };
  // The checks run in order and the first that fails gives the text. A search that ends with
  // neither a solution nor a proof contradicts nothing, so running out of budget is not a
  // mismatch.
  if (after.Solved() && !Replays(board, after.pours)) return "the new solution does not replay";
  if (before.outcome == O::Shortest && after.outcome == O::Shortest && length(before) != length(after))
    return "shortest " + std::to_string(length(before)) + " before, " + std::to_string(length(after)) +
           " after";
  if ((before.outcome == O::NoSolution && after.Solved()) ||
      (after.outcome == O::NoSolution && before.Solved()))
    return std::string("solvable by one, proved unsolvable by the other");
  // A solution that is not proved shortest may be longer than the proved length, but not shorter.
  // Against a proved 30 pours, 31 is accepted and 29 means that the proof is wrong.
  if (before.outcome == O::Shortest && after.Solved() && length(after) < length(before))
    return "a solution shorter than the proved shortest";
  if (after.outcome == O::Shortest && before.Solved() && length(before) < length(after))
    return "a solution shorter than the proved shortest";
  return {};
}

// Sorts its own copy, so the caller's order survives; Tally depends on that order. For an even
// count it takes the upper of the two middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// True when the search ended with a proof either way. A solution found without proof that it is
// shortest does not count.
bool Settled(const Run& run) {
  return run.result.outcome == ExactSolver::Outcome::Shortest ||
         run.result.outcome == ExactSolver::Outcome::NoSolution;
}

// The vectors run in parallel: index i is the same solve in each. OnBothSettled also matches two
// tallies by index, so both must be given their boards in the same order.
struct Tally {
  std::vector<double> ms;
  std::vector<double> mb;
  std::vector<bool> settled;  // proved shortest or proved unsolvable
  int proved = 0;
  void Add(const Run& run) {
    ms.push_back(run.ms);
    mb.push_back(static_cast<double>(run.peak) / (1024.0 * 1024.0));
    settled.push_back(Settled(run));
    if (settled.back()) ++proved;
  }
};

// The worst time and peak over the boards both searches settled, before and after.
struct BothSettled {
  int boards = 0;
  double msBefore = 0, msAfter = 0, mbBefore = 0, mbAfter = 0;
};

// Each maximum is taken on its own, so the worst time before and the worst time after may come
// from different boards. Without a board settled by both, all figures stay 0.
BothSettled OnBothSettled(const Tally& before, const Tally& after) {
  BothSettled out;
  for (std::size_t i = 0; i < before.ms.size(); ++i) {
    if (!before.settled[i] || !after.settled[i]) continue;
    ++out.boards;
    out.msBefore = std::max(out.msBefore, before.ms[i]);
    out.msAfter = std::max(out.msAfter, after.ms[i]);
    out.mbBefore = std::max(out.mbBefore, before.mb[i]);
    out.mbAfter = std::max(out.mbAfter, after.mb[i]);
  }
  return out;
}

// The 21-wide group titles match the three columns beneath them: 6 + 1 + 6 + 1 + 7 characters.
// PrintRow uses the same widths, so a change to one has to be made in the other.
void PrintHeader() {
  std::printf("%-24s %6s %13s | %21s | %21s | %21s | %21s\n", "", "", "", "median ms", "worst ms",
              "median peak MB", "peak MB");
  std::printf("%-24s %6s %13s | %6s %6s %7s | %6s %6s %7s | %6s %6s %7s | %6s %6s %7s\n", "board set",
              "boards", "proved b/a", "before", "after", "ratio", "before", "after", "ratio", "before",
              "after", "ratio", "before", "after", "ratio");
}

void PrintRow(const std::string& name, const Tally& before, const Tally& after) {
  // The last figure is after divided by before, so 40 ms against 10 ms prints 0.25 and values
  // under 1 favour the default search. A before of 0 prints 0.00 instead of dividing by it.
  const auto cols = [](double b, double a) {
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f %6.1f %7.2f", b, a, b > 0 ? a / b : 0.0);
    return std::string(text);
  };
  char proved[32];
  std::snprintf(proved, sizeof proved, "%d/%d", before.proved, after.proved);
  std::printf("%-24s %6zu %13s | %s | %s | %s | %s\n", name.c_str(), before.ms.size(), proved,
              cols(Median(before.ms), Median(after.ms)).c_str(), cols(Max(before.ms), Max(after.ms)).c_str(),
              cols(Median(before.mb), Median(after.mb)).c_str(), cols(Max(before.mb), Max(after.mb)).c_str());
}

std::vector<CatalogueValidator::PathInput> Paths() {
  return {{"Levels", "Challenge", movesLimitChallange},
          {"classic", "Classic", movesLimitClassic},
          {"casual", "Casual", movesLimitCasual},
          {"epic", "Epic", movesLimitEpic},
          {"basic", "Basic", movesLimitBasic}};
}

struct CatalogueLevel {
  std::string name;
  Board board;
  int limit;
};

std::vector<CatalogueLevel> Catalogue() {
  std::vector<CatalogueLevel> all;
  for (const auto& path : Paths()) {
    std::ifstream in(std::string(BALLSORT_SOURCE_DIR) + "/assets/levels/" + path.resource + ".txt",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto lines = Level::SplitLevelLines(text.str());
    // Stops at the shorter of the two lists, so each level has both a line and a move limit. Names
    // count from 1: index 0 of the first path is "Challenge 1".
    for (std::size_t i = 0; i < lines.size() && i < path.movesLimit.size(); ++i)
      all.push_back({path.title + " " + std::to_string(i + 1), CatalogueValidator::ToTubes(Level(lines[i])),
                     path.movesLimit[i]});
  }
  return all;
}

double Millis(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// What validate asks of the solver, unchanged by the proof: any solution within each level's move
// limit, level by level, and the whole validate on one and two threads.
void PrintValidateTimes(const std::vector<CatalogueLevel>& levels) {
  std::vector<double> ms;
  std::size_t worst = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    ExactSolver::Limits limits;
    limits.targetPours = levels[i].limit;
    const auto start = std::chrono::steady_clock::now();
    const auto result = ExactSolver(limits).Solve(levels[i].board);
    ms.push_back(Millis(start));
    // The time is pushed first, so at i = 0 ms[worst] already exists and is compared with itself.
    // On a tie the earlier level stays the worst.
    if (ms.back() > ms[worst]) worst = i;
    if (!result.Solved()) std::printf("  %s: no solution within its move limit\n", levels[i].name.c_str());
  }
  std::printf("\nwithin the move limit, per level: median %.2f ms, worst %.2f ms (%s)\n", Median(ms), Max(ms),
              levels[worst].name.c_str());
  for (int threads : {1, 2}) {
    CatalogueValidator validator;
    validator.threads = threads;
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (const auto& report :
         validator.Validate(std::string(BALLSORT_SOURCE_DIR) + "/assets/levels", Paths()))
      ok = ok && report.ok();
    std::printf("whole validate on %d thread%s: %.0f ms, catalogue %s\n", threads, threads == 1 ? "" : "s",
                Millis(start), ok ? "passes" : "FAILS");
  }
}

}  // namespace

// Reads the options, runs both searches on the seeded boards and then on the catalogue, and prints
// the tables from the collected runs. The tables regroup stored results and solve nothing again.
int main(int argc, char** argv) {
  int perEmpties = 10;
  bool each = false;
  std::string only;
  std::size_t states = ExactSolver::Limits{}.maxStates;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--boards") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, which the lower bound turns into 1. An option
      // that lacks its value falls through to the usage text and exit code 2.
      perEmpties = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--each") == 0) {
      each = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--states") == 0 && i + 1 < argc) {
      // The bound is applied while the number is still signed; a negative value cast first would
      // become a huge budget.
      states = static_cast<std::size_t>(std::max(1LL, std::atoll(argv[++i])));
    } else {
      std::fprintf(stderr, "usage: %s [--boards N] [--each] [--only \"dealt 11c cap5 6e #9\"] [--states N]\n",
                   argv[0]);
      return 2;
    }
  }
  // Both searches get the same position budget and differ only in plainSearch, so the figures
  // compare the searches and not their limits.
  ExactSolver::Limits plain;
  plain.plainSearch = true;
  plain.maxStates = states;
  const ExactSolver before(plain);
  ExactSolver::Limits bounded;
  bounded.maxStates = states;
  const ExactSolver after(bounded);

  int mismatches = 0;
  // Measures the plain search first, then the default one, on the same board. A mismatch is
  // printed and counted even when print is false, because the exit code depends on the count.
  auto compare = [&](const std::string& what, const Board& board, bool print) {
    const Run rb = Measure(before, board);
    const Run ra = Measure(after, board);
    const std::string why = Disagreement(board, rb.result, ra.result);
    if (!why.empty()) {
      ++mismatches;
      std::printf("MISMATCH %s: %s\n", what.c_str(), why.c_str());
    }
    if (print)
      std::printf(
          "  %-22s %-14s %3zu pours %8.1f ms %6.1f MB %8zu kept | %-14s %3zu pours %8.1f ms %6.1f MB %8zu "
          "kept\n",
          what.c_str(), ExactSolver::OutcomeName(rb.result.outcome), rb.result.pours.size(), rb.ms,
          static_cast<double>(rb.peak) / 1048576.0, rb.result.statesStored,
          ExactSolver::OutcomeName(ra.result.outcome), ra.result.pours.size(), ra.ms,
          static_cast<double>(ra.peak) / 1048576.0, ra.result.statesStored);
    return std::pair<Run, Run>{rb, ra};
  };

  std::printf("Exact solver, before: plain A* storing every child it makes; after: the default search.\n");
  std::printf(
      "Seeded boards, %d per count of spare tubes 2..9 (tubes beyond one per colour), in two layouts:\n",
      perEmpties);
  std::printf(
      "\"full\": every colour tube full, the spare tubes empty; \"dealt\": balls dealt over all tubes.\n");
  std::printf("Time per solve; memory is the most the solve had allocated at once. Budget %zu positions.\n\n",
              states);
  struct Solved {
    bool dealt;
    int colors, capacity, spare;
    Run before, after;
  };
  std::vector<Solved> seeded;
  for (bool dealt : {false, true})
    for (int colors : {8, 11})
      for (int capacity : {4, 5})
        for (int spare = 2; spare <= 9; ++spare)
          for (int k = 0; k < perEmpties; ++k) {
            // For 8 colours, capacity 4, 2 spare tubes and k = 0 this is 8000024 + 40028 + 202 =
            // 8040254. The number of boards asked for is not part of it, so board #9 is the same
            // whatever --boards says. Nor is the layout: "full" and "dealt" begin from the same
            // shuffled balls.
            const std::uint64_t seed = 1000003ULL * colors + 10007ULL * capacity + 101ULL * spare + k;
            const std::string what = std::string(dealt ? "dealt " : "full ") + std::to_string(colors) +
                                     "c cap" + std::to_string(capacity) + " " + std::to_string(spare) +
                                     "e #" + std::to_string(k);
            // The name must match in full, and the board must lie within the loops: with the
            // default of 10 the last one is #9, so "#12" also needs --boards 13 or more. Skipped
            // boards are not even built.
            if (!only.empty() && what != only) continue;
            auto [rb, ra] =
                compare(what, SeededBoard(colors, capacity, spare, seed, dealt), each || !only.empty());
            seeded.push_back({dealt, colors, capacity, spare, std::move(rb), std::move(ra)});
          }
  std::vector<std::pair<std::string, std::pair<Tally, Tally>>> rows;
  bool halved = true;
  // Gathers the stored runs of one layout, colour count and capacity with at least spareMin spare
  // tubes into a table row. A set without boards, as happens under --only, adds no row.
  auto row = [&](bool dealt, int colors, int capacity, int spareMin) {
    Tally b, a;
    for (const auto& s : seeded)
      if (s.dealt == dealt && s.colors == colors && s.capacity == capacity && s.spare >= spareMin) {
        b.Add(s.before);
        a.Add(s.after);
      }
    if (b.ms.empty()) return;
    // Compares worst with worst, for time and for memory, and one failing set makes the answer no
    // for good. 80 ms before allows at most 40 ms after.
    halved = halved && Max(a.ms) <= 0.5 * Max(b.ms) && Max(a.mb) <= 0.5 * Max(b.mb);
    rows.push_back({std::string(dealt ? "dealt " : "full  ") + std::to_string(colors) + "c cap " +
                        std::to_string(capacity) + ", " + std::to_string(spareMin) + "-9e",
                    {b, a}});
  };
  for (bool dealt : {false, true}) {
    for (int colors : {8, 11})
      for (int capacity : {4, 5}) row(dealt, colors, capacity, 2);
    // An extra row for the largest boards with 4 or more spare tubes. These boards are also part
    // of the 2-9 row above.
    row(dealt, 11, 5, 4);
  }
  const auto levels = only.empty() ? Catalogue() : std::vector<CatalogueLevel>{};
  if (only.empty()) {
    Tally b, a;
    for (const auto& level : levels) {
      // Catalogue levels get no line of their own, even with --each; only their mismatches are
      // printed.
      auto [rb, ra] = compare(level.name, level.board, false);
      b.Add(rb);
      a.Add(ra);
    }
    // Added directly and not through row, so the catalogue has no say in halved. The loop further
    // down skips it by this exact name, so the two texts must stay equal.
    rows.push_back({"level catalogue", {b, a}});
  }

  PrintHeader();
  for (const auto& [name, tallies] : rows) PrintRow(name, tallies.first, tallies.second);
  std::printf("\nworst time and peak memory after at most half of before in every seeded set: %s\n",
              halved ? "yes" : "NO");

  // A board one search gives up on sets its worst time by how long it takes to fill the budget;
  // the boards both settle compare the proofs themselves.
  std::printf("\n%-24s %6s | %21s | %21s\n", "boards both settle", "boards", "worst ms", "peak MB");
  bool halvedOnBoth = true;
  for (const auto& [name, tallies] : rows) {
    if (name == "level catalogue") continue;
    const BothSettled both = OnBothSettled(tallies.first, tallies.second);
    // A set in which no board was settled by both has zeros throughout, and 0 <= 0 holds, so it
    // leaves the answer unchanged.
    halvedOnBoth = halvedOnBoth && both.msAfter <= 0.5 * both.msBefore && both.mbAfter <= 0.5 * both.mbBefore;
    std::printf("%-24s %6d | %6.1f %6.1f %7.2f | %6.1f %6.1f %7.2f\n", name.c_str(), both.boards,
                both.msBefore, both.msAfter, both.msBefore > 0 ? both.msAfter / both.msBefore : 0.0,
                both.mbBefore, both.mbAfter, both.mbBefore > 0 ? both.mbAfter / both.mbBefore : 0.0);
  }
  std::printf("\nthe same on the boards both settle: %s\n", halvedOnBoth ? "yes" : "NO");
  std::printf("boards whose shortest lengths disagree: %d\n", mismatches);
  // Left out under --only, where levels is empty: PrintValidateTimes reads levels[worst] and needs
  // at least one level.
  if (only.empty()) PrintValidateTimes(levels);
  // Only disagreements decide the exit code. The answers on halved costs and the validate results
  // are printed for the reader and do not change it.
  return mismatches == 0 ? 0 : 1;
}
