/*
 * Turns the text of level files into reports of what is wrong with them. Each level line passes a
 * syntax check, then a board check, and only boards that pass both and have a move limit are
 * queued for the exact solver. Worker threads share that queue and write into the level results,
 * and once they have joined, the problems of all stages are merged in line order.
 */
#include "puzzle/CatalogueValidator.h"

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "puzzle/PuzzleLog.h"

namespace {

constexpr int kMaxBalls = 7;        // the packed tube of the hint search holds seven balls
constexpr int kMaxBoardTubes = 21;  // three rows of seven
constexpr int kFirstColor = 1;      // Green
constexpr int kLastColor = 11;      // LightYellow

// Splits like the game (CR LF, CR, LF) but keeps the line numbers.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF is one break; counted as two, it would add an empty line and shift every later line
      // number.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // The text after the last break is a line too, so a file ending in a break yields a final empty
  // line, which ValidateText passes over.
  lines.emplace_back(text.substr(start));
  return lines;
}

// The bracket may be the first or second character, so one stray character in front still makes a
// level line, and CheckSyntax then judges that character. A line with two blanks before its
// bracket is not a level line.
bool IsLevelLine(const std::string& line) {
  return (!line.empty() && line[0] == '[') || (line.size() > 1 && line[1] == '[');
}

}  // namespace

std::string CatalogueValidator::PathReport::Summary() const {
  std::ostringstream s;
  s << file.filename().string() << " (" << path.title << "): ";
  if (!readable) {
    s << "cannot be read";
  } else {
    // Only levels with both a solution and a limit count. Their slack is never negative, since the
    // solver was bounded by the limit, so a maximum still at -1 means there was none. A limit of
    // 12 and 10 pours give 2.
    int slackMin = 1 << 30, slackMax = -1;
    for (const auto& l : levels) {
      if (l.pours < 0 || l.limit < 0) continue;
      slackMin = std::min(slackMin, l.limit - l.pours);
      slackMax = std::max(slackMax, l.limit - l.pours);
    }
    s << levels.size() << " levels, move-limit table of " << path.movesLimit.size() << " entries";
    if (slackMax >= 0) s << ", limit minus solution " << slackMin << " to " << slackMax;
    s << (problems.empty() ? ": OK" : ": " + std::to_string(problems.size()) + " problem(s)");
  }
  // The first problems tell the story; thousands of lines after a table mix-up would not.
  constexpr std::size_t kShown = 40;
  for (std::size_t i = 0; i < problems.size() && i < kShown; ++i) s << "\n  " << problems[i];
  if (problems.size() > kShown) s << "\n  ... and " << problems.size() - kShown << " more";
  return s.str();
}

// Walks the line once with the cursor i, which both lambdas share, and returns at the first fault.
// Empty tubes are well formed, a level without tubes is not. Columns in messages count from 1.
std::optional<std::string> CatalogueValidator::CheckSyntax(std::string_view line) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  auto at = [&] { return "at column " + std::to_string(i + 1); };
  skipBlanks();
  if (i >= line.size() || line[i] != '[') return "a level line starts with \"[\"";
  ++i;
  int tubes = 0;
  for (;;) {
    skipBlanks();
    if (i >= line.size()) return "the line ends before its closing \"]\"";
    if (line[i] == ']') {
      if (tubes == 0) return "a level needs at least one tube";
      ++i;
      break;
    }
    if (tubes > 0) {
      // The closing bracket was tested before this, so a comma must be followed by another tube:
      // "[[1],]" fails at its last bracket. The ball loop below works the same way.
      if (line[i] != ',') return "expected \",\" between tubes " + at();
      ++i;
      skipBlanks();
    }
    if (i >= line.size() || line[i] != '[') return "expected \"[\" to open a tube " + at();
    ++i;
    ++tubes;
    int balls = 0;
    for (;;) {
      skipBlanks();
      if (i >= line.size()) return "tube " + std::to_string(tubes) + " is not closed";
      if (line[i] == ']') {
        ++i;
        break;
      }
      if (balls > 0) {
        if (line[i] != ',') return "expected \",\" between balls " + at();
        ++i;
        skipBlanks();
      }
      if (i >= line.size() || line[i] < '0' || line[i] > '9') return "expected a colour number " + at();
      std::size_t start = i;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
      // Only the spelling is judged here: 0, 12 and 13 pass, and the range 1 to 11 is left to
      // CheckBoard.
      const std::string_view number = line.substr(start, i - start);
      // The game reads two digits d e as d + e + 9, which is the number itself only from 10 to 13.
      if (number.size() > 2 || (number.size() == 2 && (number[0] != '1' || number[1] > '3')))
        return "\"" + std::string(number) + "\" is not a colour number (column " + std::to_string(start + 1) +
               ")";
      ++balls;
    }
  }
  skipBlanks();
  if (i != line.size()) return "unexpected text after the level " + at();
  return std::nullopt;
}

// Keeps the order of tubes and balls; the solver takes the last ball of a tube as its top one.
// Empty tubes are passed on as well, since they are room to pour into.
std::vector<ExactSolver::Tube> CatalogueValidator::ToTubes(const Level& level) {
  std::vector<ExactSolver::Tube> tubes;
  for (const auto& t : level.stackBalls) {
    ExactSolver::Tube tube;
    tube.capacity = t.stackLimit;
    for (BallColor b : t.ballsMap) tube.balls.push_back(static_cast<int>(b));
    tubes.push_back(std::move(tube));
  }
  return tubes;
}

std::optional<std::string> CatalogueValidator::CheckBoard(const Level& level) {
  if (level.stackBalls.empty()) return "the level has no tubes";
  // One place is kept for the extra tube: 20 tubes pass, 21 do not.
  if (static_cast<int>(level.stackBalls.size()) + 1 > kMaxBoardTubes)
    return std::to_string(level.stackBalls.size()) +
           " tubes and the extra tube do not fit three rows of seven tubes";
  // The first tube sets the level capacity, the same choice ExactSolver::Solve makes when it is
  // given tubes alone.
  const int capacity = level.stackBalls.front().stackLimit;
  std::map<int, int> counts;
  for (std::size_t i = 0; i < level.stackBalls.size(); ++i) {
    const auto& t = level.stackBalls[i];
    const std::string name = "tube " + std::to_string(i + 1);
    const int balls = static_cast<int>(t.ballsMap.size());
    if (balls > kMaxBalls) return name + " holds " + std::to_string(balls) + " balls, above 7";
    if (t.stackLimit > kMaxBalls) return name + " has capacity " + std::to_string(t.stackLimit) + ", above 7";
    if (balls > t.stackLimit)
      return name + " holds " + std::to_string(balls) + " balls, above its capacity " +
             std::to_string(t.stackLimit);
    for (BallColor b : t.ballsMap) {
      const int c = static_cast<int>(b);
      if (c < kFirstColor || c > kLastColor)
        return name + " holds colour " + std::to_string(c) + ", not a colour 1 to 11";
      ++counts[c];
    }
  }
  // Needed for a board of empty tubes: it has no colours to count, so the loop below would let a
  // capacity of 0 through.
  if (capacity <= 0) return "the level capacity is 0";
  for (const auto& [color, count] : counts) {
    // Each colour fills exactly one tube: at capacity 4, four balls pass and eight do not,
    // although the solver itself would accept any multiple.
    if (count != capacity)
      return "colour " + std::to_string(color) + " appears " + std::to_string(count) + " times, not " +
             std::to_string(capacity) + " (the level capacity)";
  }
  return std::nullopt;
}

CatalogueValidator::PathReport CatalogueValidator::ValidateText(std::string_view text, const PathInput& path,
                                                                const std::string& fileName) const {
  PathReport report;
  report.path = path;
  report.file = fileName;
  report.readable = true;

  struct Job {
    // An index rather than a pointer, because report.levels may reallocate while lines are still
    // being read.
    std::size_t result;
    std::vector<ExactSolver::Tube> tubes;
  };
  std::vector<Job> jobs;
  const auto lines = SplitLines(text);
  std::vector<std::pair<int, std::string>> problems;  // line, text
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const int lineNumber = static_cast<int>(n) + 1;
    if (!IsLevelLine(line)) {
      if (!line.empty()) problems.push_back({lineNumber, "not a level line, the game skips it"});
      continue;
    }
    LevelResult result;
    // Malformed levels take a number too, so the levels after them stay matched to their own
    // move-limit entries.
    result.number = static_cast<int>(report.levels.size()) + 1;
    result.line = lineNumber;
    if (result.number <= static_cast<int>(path.movesLimit.size()))
      result.limit = path.movesLimit[static_cast<std::size_t>(result.number - 1)];
    if (auto bad = CheckSyntax(line)) {
      result.problem = "malformed level line: " + *bad;
    } else {
      const Level level(line);
      if (auto illegal = CheckBoard(level)) {
        result.problem = *illegal;
      } else if (result.limit < 0) {
        result.problem = "level " + std::to_string(result.number) + " has no entry in the move-limit table";
      } else {
        // The current size is the index this result gets when it is pushed below.
        jobs.push_back({report.levels.size(), ToTubes(level)});
      }
    }
    report.levels.push_back(std::move(result));
  }
  if (report.levels.size() > path.movesLimit.size())
    problems.push_back({0, "the path has " + std::to_string(report.levels.size()) +
                               " levels but its move-limit table only " +
                               std::to_string(path.movesLimit.size())});

  // Solving is the slow part; spread it over threads, each writing only its own results.
  const int workers =
      std::max(1, threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()));
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // fetch_add hands each job to one thread only; a thread stops when the index it draws is past
    // the end.
    for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();) {
      LevelResult& r = report.levels[jobs[j].result];
      ExactSolver::Limits bounded = limits;
      bounded.targetPours = r.limit;
      const auto found = ExactSolver(bounded).Solve(jobs[j].tubes);
      if (found.Solved()) {
        r.pours = static_cast<int>(found.pours.size());
        continue;
      }
      // Nothing fits the limit, so solve again without a bound to tell an unsolvable board from
      // one that needs too many pours. Only failing levels pay for this second search.
      if (found.outcome == ExactSolver::Outcome::NoSolution) {
        ExactSolver::Limits open = limits;
        open.targetPours = -1;
        const auto best = ExactSolver(open).Solve(jobs[j].tubes);
        if (best.outcome == ExactSolver::Outcome::NoSolution)
          r.problem = "the board cannot be solved";
        else if (best.Solved())
          r.problem = "the best solution found takes " + std::to_string(best.pours.size()) +
                      " pours, above the move limit " + std::to_string(r.limit);
        else
          r.problem = "no solution within the move limit " + std::to_string(r.limit);
      } else {
        // The solver leaves its message empty when the position budget ran out, and names other
        // reasons itself.
        r.problem = found.message.empty() ? "the exact solver could not settle it within its budget of " +
                                                std::to_string(limits.maxStates) + " positions"
                                          : found.message;
      }
    }
  };
  std::vector<std::thread> pool;
  // The calling thread works too, hence the start at 1. With 8 workers and 3 jobs, two threads are
  // started.
  for (int w = 1; w < workers && static_cast<std::size_t>(w) < jobs.size(); ++w) pool.emplace_back(work);
  work();
  // The results may be read only after every thread has joined.
  for (auto& t : pool) t.join();

  for (const auto& r : report.levels)
    if (!r.problem.empty())
      problems.push_back({r.line, "level " + std::to_string(r.number) + ": " + r.problem});
  std::stable_sort(problems.begin(), problems.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [line, what] : problems)
    report.problems.push_back(fileName + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what);
  return report;
}

// Gives one report per path, in the order of `paths`, with an unreadable file getting a report of
// its own.
std::vector<CatalogueValidator::PathReport> CatalogueValidator::Validate(
    const std::filesystem::path& levelsDir, const std::vector<PathInput>& paths) const {
  std::vector<PathReport> reports;
  for (const auto& path : paths) {
    const auto file = levelsDir / (path.resource + ".txt");
    // Binary mode keeps the line breaks as they are in the file, for SplitLines to handle.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      PathReport r;
      r.path = path;
      r.file = file;
      r.problems.push_back(file.string() + ": cannot be read");
      reports.push_back(std::move(r));
      continue;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto report = ValidateText(buffer.str(), path, file.filename().string());
    // ValidateText was given only the bare name for its messages; the report itself keeps the full
    // path.
    report.file = file;
    reports.push_back(std::move(report));
  }
  return reports;
}
