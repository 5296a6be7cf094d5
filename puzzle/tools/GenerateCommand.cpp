/*
 * Draws random boards from the kinds in a profile, keeps those with a proved shortest solution of
 * acceptable length, and writes them out grouped in bands. Run sizes the bands first, then fills
 * them through one Drawer whose set of used keys spans the whole list, so the order of the Draw
 * calls affects which boards are accepted. Worker threads make, read back and score the
 * candidates. The files are opened only once the bands are filled, so a failed search writes
 * nothing.
 */
#include "puzzle/tools/GenerateCommand.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "puzzle/Level.h"
#include "puzzle/tools/DifficultyScore.h"
#include "puzzle/tools/SeededRandom.h"

namespace {

struct Candidate {
  GenerateCommand::Board board;
  std::string line;
  std::string key;  // tube order does not matter for telling boards apart
  DifficultyScore::Measure measure;
  bool usable = false;
};

// Capacity 4 tubes {1, 2} and {} become 4:bc and 4:, sorted and joined as 4:|4:bc|. Colours keep
// their numbers, so a recoloured copy counts as a different board.
std::string CanonicalKey(const GenerateCommand::Board& board) {
  std::vector<std::string> tubes;
  for (const auto& t : board) {
    std::string s = std::to_string(t.capacity) + ":";
    for (int b : t.balls) s += static_cast<char>('a' + b);
    tubes.push_back(s);
  }
  std::sort(tubes.begin(), tubes.end());
  std::string key;
  for (const auto& t : tubes) key += t + "|";
  return key;
}

// The board as the game will read the line back: capacities come from the first tube.
bool ReadsBackTheSame(const GenerateCommand::Board& board, const std::string& line) {
  const Level level(line);
  if (level.stackBalls.size() != board.size()) return false;
  for (std::size_t i = 0; i < board.size(); ++i) {
    const auto& t = level.stackBalls[i];
    if (t.stackLimit != board[i].capacity || t.ballsMap.size() != board[i].balls.size()) return false;
    for (std::size_t k = 0; k < t.ballsMap.size(); ++k)
      if (static_cast<int>(t.ballsMap[k]) != board[i].balls[k]) return false;
  }
  return true;
}

// One group of boards drawn from one kind, evaluated in parallel but accepted in candidate order, so
// the result does not depend on the number of threads.
class Drawer {
 public:
  Drawer(std::uint64_t seed, int threads, std::set<std::string>& used)
      : seed_(seed), threads_(threads), used_(used) {}

  std::vector<Candidate> Draw(const BoardKind& kind, int maxPours, std::size_t count, std::uint64_t group,
                              std::size_t maxCandidates) {
    std::vector<Candidate> accepted;
    std::size_t next = 0;
    const std::size_t batch = static_cast<std::size_t>(std::max(1, threads_)) * 16;
    while (accepted.size() < count && next < maxCandidates) {
      std::vector<Candidate> evaluated(batch);
      std::atomic<std::size_t> cursor{0};
      auto work = [&] {
        // Each index goes to one worker, which writes only its own slot of evaluated, so no lock
        // is needed. The seed depends on the candidate number and not on the thread. Skipped
        // candidates keep the default slot, which is not usable.
        for (std::size_t i; (i = cursor.fetch_add(1)) < batch;) {
          const std::uint64_t s = SeededRandom::Mix(SeededRandom::Mix(seed_, group), next + i);
          Candidate c;
          c.board = GenerateCommand::RandomBoard(kind, s);
          if (c.board.empty()) continue;
          c.line = GenerateCommand::LevelLine(c.board);
          if (!ReadsBackTheSame(c.board, c.line)) continue;
          c.key = CanonicalKey(c.board);
          c.measure = DifficultyScore::Of(c.board, s ^ 0x5bd1e995ULL);
          c.usable = c.measure.shortest && c.measure.pours >= kind.poursMin &&
                     c.measure.pours <= std::min(kind.poursMax, maxPours);
          evaluated[i] = std::move(c);
        }
      };
      std::vector<std::thread> pool;
      // The calling thread is one of the workers, so threads_ - 1 are started. They must be joined
      // before evaluated is read.
      for (int t = 1; t < threads_; ++t) pool.emplace_back(work);
      work();
      for (auto& t : pool) t.join();
      for (auto& c : evaluated) {
        if (accepted.size() >= count) break;
        // Only usable boards reserve their key, and boards left over once count is reached do not,
        // so a later call may still take them.
        if (!c.usable || !used_.insert(c.key).second) continue;
        accepted.push_back(std::move(c));
      }
      next += batch;
    }
    return accepted;
  }

 private:
  std::uint64_t seed_;
  int threads_;
  // Refers to the caller's set, which must outlive the Drawer. Only the calling thread touches it,
  // after the workers have joined.
  std::set<std::string>& used_;
};

// Levels a band with breaks writes: its m own levels and m rounded down to even breaks.
int BandOutput(int m) {
  return m + (m - m % 2);
}

}  // namespace

// The options are bound to the members and filled when app is parsed, so this object must outlive
// the parsing, and Run must come after it.
CLI::App* GenerateCommand::Register(CLI::App& app) {
  auto* cmd = app.add_subcommand("generate", "Make a master list of proved-solvable boards and its bands");
  cmd->add_option("--profile", profilePath_, "Path profile (JSON), e.g. puzzle/tools/profiles/challenge.json")
      ->required()
      ->check(CLI::ExistingFile);
  cmd->add_option("--out", outDir_, "Folder for AllLevels.txt, bands.json and levels.tsv")->required();
  cmd->add_option("--seed", seed_, "Seed; the same seed gives the same files");
  cmd->add_option("--threads", threads_, "Worker threads (0: one per core)");
  return cmd;
}

// An empty result means the draw was rejected, and Draw moves on to the next candidate. The same
// kind and seed give the same board. kind may ask for at most 11 colours, since palette is indexed
// up to that count.
GenerateCommand::Board GenerateCommand::RandomBoard(const BoardKind& kind, std::uint64_t seed) {
  SeededRandom random(seed);
  const int colors = random.Between(kind.colorsMin, kind.colorsMax);
  const int empties = random.Between(kind.emptiesMin, kind.emptiesMax);
  const int cap = kind.capacity;
  std::vector<int> palette{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  random.Shuffle(palette);
  std::vector<int> balls;
  for (int c = 0; c < colors; ++c)
    for (int k = 0; k < cap; ++k) balls.push_back(palette[static_cast<std::size_t>(c)]);
  random.Shuffle(balls);
  Board board(static_cast<std::size_t>(colors + empties), ExactSolver::Tube{cap, {}});
  if (kind.uneven) {
    for (int b : balls) {
      // A tube with room is found each time, because colors * cap balls go into (colors + empties)
      // * cap places.
      std::vector<std::size_t> open;
      for (std::size_t t = 0; t < board.size(); ++t)
        if (static_cast<int>(board[t].balls.size()) < cap) open.push_back(t);
      board[open[random.Index(open.size())]].balls.push_back(b);
    }
    // Empty tubes go last, as players expect to find the spare room at the end.
    std::stable_partition(board.begin(), board.end(), [](const auto& t) { return !t.balls.empty(); });
  } else {
    for (std::size_t i = 0; i < balls.size(); ++i)
      board[i / static_cast<std::size_t>(cap)].balls.push_back(balls[i]);
  }
  for (const auto& t : board) {
    const bool complete =
        static_cast<int>(t.balls.size()) == cap &&
        std::all_of(t.balls.begin(), t.balls.end(), [&](int b) { return b == t.balls.front(); });
    if (complete) return {};  // a tube sorted from the start is a gift, not a puzzle
  }
  // The game gives every tube capacity 5 only when the first tube holds five balls.
  if (cap == 5 && board.front().balls.size() != 5u) {
    auto full = std::find_if(board.begin(), board.end(), [](const auto& t) { return t.balls.size() == 5u; });
    if (full == board.end()) return {};
    // Brings the first full tube to the front and shifts those before it by one, keeping their
    // order. Without five balls in its first tube the line would read back with another capacity,
    // and Draw would skip the board.
    std::rotate(board.begin(), full, full + 1);
  }
  if (cap != 4 && cap != 5) {
    // Other capacities are written as zeros: only boards whose empty tubes show them can be written.
    return {};
  }
  return board;
}

// Capacities are not written, which is why Draw compares them through ReadsBackTheSame. Two filled
// tubes and an empty one give [[1,2],[2,1],[]].
std::string GenerateCommand::LevelLine(const Board& board) {
  std::string line = "[";
  for (std::size_t i = 0; i < board.size(); ++i) {
    if (i > 0) line += ",";
    line += "[";
    for (std::size_t k = 0; k < board[i].balls.size(); ++k) {
      if (k > 0) line += ",";
      line += std::to_string(board[i].balls[k]);
    }
    line += "]";
  }
  return line + "]";
}

// Returns 2 for a profile that cannot be used, 1 when boards run out or the files cannot be
// opened, and 0 on success.
int GenerateCommand::Run() const {
  std::string error;
  const auto profile = PathProfile::Load(profilePath_, error);
  if (!profile) {
    std::cerr << "generate: " << error << "\n";
    return 2;
  }
  const int threads =
      threads_ > 0 ? threads_ : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

  // Band sizes: tier 0 takes no breaks and absorbs whatever the sorter's rounding leaves over.
  std::vector<int> own(profile->tiers.size());
  int rest = profile->levels - static_cast<int>(profile->intro.size());
  for (std::size_t i = profile->tiers.size(); i-- > 1;) {
    const int want = profile->tiers[i].levels;
    // Starts from half the wanted size, steps down until the output fits, then goes one up if that
    // lands nearer. For want = 7, m falls from 4 to 3 (output 5), and as 8 is nearer than 5 it
    // returns to 4; for want = 6 it stays at 3. The output can differ from want, so rest is
    // reduced by the output.
    int m = std::max(2, (want + 1) / 2);
    while (m > 2 && BandOutput(m) > want) --m;
    if (BandOutput(m + 1) - want < want - BandOutput(m)) ++m;
    own[i] = m;
    rest -= BandOutput(m);
  }
  if (rest < 1) {
    std::cerr << "generate: the tiers of " << profilePath_.string() << " hold more than " << profile->levels
              << " levels\n";
    return 2;
  }
  own[0] = rest;

  std::set<std::string> used;
  Drawer drawer(seed_, threads, used);
  struct Band {
    int key = 0;
    int generate = 0;
    std::vector<int> breaks;
    std::vector<Candidate> levels;
  };
  std::vector<Band> bands;
  auto fail = [&](const std::string& what) {
    std::cerr << "generate: could not find enough boards for " << what << " in " << profilePath_.string()
              << "; widen its board kinds\n";
    return 1;
  };

  Band intro{0, static_cast<int>(profile->intro.size()), {}, {}};
  for (std::size_t i = 0; i < profile->intro.size(); ++i) {
    // The first intro levels can have their own pour limit, and the others fall back to movesMax.
    // Draw also applies the kind's maximum and takes the lower of the two.
    const int limit = i < profile->firstEntries.size() ? profile->firstEntries[i] : profile->movesMax;
    auto got = drawer.Draw(profile->intro[i], limit, 1, 1000 + i, 4096);
    if (got.empty()) return fail("intro level " + std::to_string(i + 1));
    intro.levels.push_back(std::move(got.front()));
  }
  bands.push_back(std::move(intro));

  auto byScore = [](std::vector<Candidate>& v) {
    std::stable_sort(v.begin(), v.end(), [](const Candidate& a, const Candidate& b) {
      return a.measure.score < b.measure.score;
    });
  };
  for (std::size_t i = 0; i < profile->tiers.size(); ++i) {
    const auto& tier = profile->tiers[i];
    const int key = static_cast<int>(i) + 1;
    if (i > 0) {
      // Breaks come from the tier below: draw twice as many and keep the easier half.
      const int breaks = own[i] - own[i] % 2;
      // The group number, here 2000 plus the tier index, gives each draw its own sequence of
      // seeds. The harder half dropped below stays in used, so it cannot turn up in a later band.
      auto pool = drawer.Draw(profile->tiers[i - 1].board, profile->movesMax,
                              static_cast<std::size_t>(2 * breaks), 2000 + i, 1u << 16);
      if (static_cast<int>(pool.size()) < 2 * breaks)
        return fail("the breaks of tier " + std::to_string(key));
      byScore(pool);
      pool.resize(static_cast<std::size_t>(breaks));
      bands.push_back({100 + key, 0, {}, std::move(pool)});
    }
    const std::size_t wanted = static_cast<std::size_t>(own[i]) * (tier.harder ? 2 : 1);
    auto main = drawer.Draw(tier.board, profile->movesMax, wanted, 3000 + i, 1u << 17);
    if (main.size() < wanted) return fail("tier " + std::to_string(key));
    byScore(main);
    // main is sorted easiest first, so this drops the easier half of the 2 * own[i] boards and
    // keeps own[i].
    if (tier.harder) main.erase(main.begin(), main.begin() + own[i]);
    Band band{key, i == 0 ? own[i] : 2 * own[i], {}, std::move(main)};
    if (i > 0) band.breaks = {100 + key};
    bands.push_back(std::move(band));
  }

  std::error_code ec;
  std::filesystem::create_directories(outDir_, ec);
  std::ofstream all(outDir_ / "AllLevels.txt", std::ios::binary);
  std::ofstream tsv(outDir_ / "levels.tsv", std::ios::binary);
  std::ofstream bandsFile(outDir_ / "bands.json", std::ios::binary);
  if (!all || !tsv || !bandsFile) {
    std::cerr << "generate: cannot write into " << outDir_.string() << "\n";
    return 1;
  }
  tsv << "index\tband\tpours\tlower_bound\texpanded\ttrap_rate\tscore\tlevel\n";
  nlohmann::json bandList = nlohmann::json::array();
  // Counts lines across the bands: with 3 intro levels the next band starts at 3. Each band's
  // entry is made before its levels advance the index, as it stores the index of its first line.
  int index = 0;
  for (const auto& band : bands) {
    bandList.push_back({{"HardnessLevel", band.key},
                        {"LevelsStartIndex", index},
                        {"LevelsCount", band.levels.size()},
                        {"LevelsShouldGenerated", band.generate},
                        {"BreakLevels", band.breaks},
                        {"IsRandomGeneration", false}});
    for (const auto& c : band.levels) {
      all << c.line << "\n";
      tsv << fmt::format("{}\t{}\t{}\t{}\t{}\t{:.2f}\t{:.1f}\t{}\n", index, band.key, c.measure.pours,
                         c.measure.lowerBound, c.measure.expanded, c.measure.trapRate, c.measure.score,
                         c.line);
      ++index;
    }
  }
  bandsFile << bandList.dump(2) << "\n";
  std::cout << "generate: " << index << " boards in " << bands.size() << " bands for " << profile->title
            << " into " << outDir_.string() << "\n";
  return 0;
}
