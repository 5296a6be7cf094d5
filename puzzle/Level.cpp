#include "puzzle/Level.h"

#include <algorithm>

#include "puzzle/HexHelper.h"
#include "puzzle/PuzzleLog.h"
#include "puzzle/Solver.h"

namespace {

// The value a ball can take: None to LightYellow, and Count.
constexpr int kMaxBallValue = 13;
// The packed encoding holds at most this many balls in a tube.
constexpr size_t kMaxPackedBalls = 7;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Gives the tube its capacity when its bracket closes: all zeros make an empty tube of that many
// places, anything else takes the standard capacity set by the first tube's count.
void CloseTube(std::vector<stackBallsHeightMapp>& tubes, stackBallsHeightMapp& tube) {
  const auto& values = tube.ballsMap;
  const bool allZero = !values.empty() && std::all_of(values.begin(), values.end(),
                                                      [](BallColor c) { return c == BallColor::None; });
  if (allZero) {
    tube.stackLimit = static_cast<int32_t>(values.size());
    tube.ballsMap.clear();
  } else {
    tube.stackLimit = tubes.front().ballsMap.size() > 4 ? 5 : 4;
  }
}

std::string Excerpt(std::string_view line) {
  constexpr size_t kShown = 80;
  if (line.size() <= kShown) return std::string(line);
  return std::string(line.substr(0, kShown)) + "...";
}

}  // namespace

Level::Level(std::string_view levelFormat) {
  if (levelFormat.empty()) return;
  // The outer brackets go: the first character whatever it is, the last "]" and anything after it.
  // A line kept for its second character (one stray character before the outer "[") loses both.
  const bool strayFirst = levelFormat[0] != '[' && levelFormat.size() > 1 && levelFormat[1] == '[';
  std::string_view body = levelFormat.substr(strayFirst ? 2 : 1);
  const size_t last = body.rfind(']');
  bool malformed = false;
  if (last == std::string_view::npos) {
    malformed = true;
  } else {
    body = body.substr(0, last);
  }
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '[') {
      stackBalls.emplace_back();
    } else if (IsDigit(c)) {
      int value = c - '0';
      if (i + 1 < body.size() && IsDigit(body[i + 1])) {
        value = value + (body[i + 1] - '0') + 9;
        ++i;
      }
      value = std::clamp(value, 0, kMaxBallValue);
      if (stackBalls.empty()) {
        malformed = true;  // a ball before any tube has nowhere to go
      } else {
        stackBalls.back().ballsMap.push_back(static_cast<BallColor>(value));
      }
    } else if (c == ']') {
      if (stackBalls.empty()) {
        malformed = true;
      } else {
        CloseTube(stackBalls, stackBalls.back());
      }
    }
  }
  // A tube still open at the end would have no capacity at all; close it as its bracket would have.
  for (auto& tube : stackBalls) {
    if (tube.stackLimit == 0) {
      malformed = true;
      CloseTube(stackBalls, tube);
    }
  }
  if (malformed)
    PuzzleLog::Write("Level line is malformed, read as far as possible: " + Excerpt(levelFormat));
}

std::vector<std::string> Level::SplitLevelLines(std::string_view text) {
  std::vector<std::string> lines;
  // A UTF-8 byte-order mark is an artefact of the editor that saved the file, not part of the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  const auto keep = [&lines](std::string_view line) {
    if ((!line.empty() && line[0] == '[') || (line.size() > 1 && line[1] == '[')) lines.emplace_back(line);
  };
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      keep(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  keep(text.substr(start));
  return lines;
}

int32_t Level::LevelCapacity() const {
  return stackBalls.empty() ? 0 : stackBalls.front().stackLimit;
}

std::shared_ptr<Solver> Level::Solve(const std::vector<TubeSnapshot>& stacks, ISolverHost& host) {
  auto started = Solve(stacks, host.GetLevelKey());
  host.SetCurrentSolver(started);
  return started;
}

std::shared_ptr<Solver> Level::Solve(const std::vector<TubeSnapshot>& stacks, const LevelKey& key) {
  const size_t count = stacks.size();
  const bool fresh = puzzle.size() != count || sizes.size() != count;
  if (fresh) {
    puzzle.assign(count, 0);
    sizes.assign(count, 0);
  }
  for (size_t i = 0; i < count; ++i) {
    const auto& balls = stacks[i].balls;
    int32_t packed = 0;
    // A ball of colour None or more balls than the encoding holds cannot be packed; -1 makes the
    // solver refuse the board rather than search a garbled one.
    const bool packable =
        balls.size() <= kMaxPackedBalls && std::none_of(balls.begin(), balls.end(), [](BallColor c) {
          return static_cast<int>(c) <= 0 || static_cast<int>(c) > 15;
        });
    if (packable) {
      for (BallColor ball : balls) packed = HexHelper::PushDigit(packed, static_cast<int32_t>(ball));
    } else {
      packed = -1;
    }
    puzzle[i] = packed;
    if (fresh) sizes[i] = stacks[i].limit;
  }
  if (solver && !solver->isDone()) solver->Abort();
  // The solver copies both arrays, so the next request may rewrite them while it still runs.
  solver = std::make_shared<Solver>(puzzle, sizes, key.Value());
  return solver;
}
