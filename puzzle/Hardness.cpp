/*
 * Keeps the pools of levels by band key and turns them into sequences appended to the output file.
 * Pools are filled first; BuildSequence then copies a band's own levels but removes the break
 * levels it draws, so the order in which bands are written affects what later ones get. The draws
 * share one generator, which makes the result depend on the seed and on the order of calls.
 */
#include "puzzle/Hardness.h"

#include <algorithm>
#include <fstream>

#include "puzzle/PuzzleLog.h"

std::map<int, std::vector<std::string>> Hardness::Levels;
std::string Hardness::outputPath = "Assets/Resources/LevelsTest.txt";
std::mt19937_64 Hardness::random{0};

void Hardness::SeedRandom(std::uint64_t seed) {
  random.seed(seed);
}

void Hardness::ClearLevels() {
  Levels.clear();
}

// Uniform in [0, count) by rejection, so the draws do not depend on the standard library's
// distributions and the files come out the same everywhere.
std::size_t Hardness::RandomIndex(std::size_t count) {
  // `count` must not be zero, since it is used as a divisor; the callers rule out empty lists
  // first.
  const std::uint64_t n = count;
  // The largest multiple of n that fits, so every remainder is equally likely below it. For n = 10
  // the six highest 64-bit values are drawn again.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  std::uint64_t x;
  do x = random();
  while (x >= limit);
  return static_cast<std::size_t>(x % n);
}

bool Hardness::FillLevelsMapping(const std::vector<std::string>& levels, const Hardness& hardness) {
  if (Levels.count(hardness.HardnessLevel) != 0) {
    PuzzleLog::Write("band " + std::to_string(hardness.HardnessLevel) + " is defined twice");
    return false;
  }
  // Widened before the addition so that a large start and count cannot overflow an int. `end` is
  // exclusive and may equal the list size.
  const long long start = hardness.LevelsStartIndex;
  const long long end = start + hardness.LevelsCount;
  if (start < 0 || hardness.LevelsCount < 0 || end > static_cast<long long>(levels.size())) {
    PuzzleLog::Write("band " + std::to_string(hardness.HardnessLevel) + " takes levels " +
                     std::to_string(start) + " to " + std::to_string(end - 1) +
                     " but the master list holds " + std::to_string(levels.size()));
    return false;
  }
  Levels[hardness.HardnessLevel] = std::vector<std::string>(
      levels.begin() + static_cast<std::ptrdiff_t>(start), levels.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

std::string Hardness::GetRandomLevel(std::vector<std::string>& levels) {
  if (levels.empty()) {
    PuzzleLog::Write("No levels exist in this layer");
    return "";
  }
  const std::size_t i = RandomIndex(levels.size());
  std::string level = std::move(levels[i]);
  levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(i));
  return level;
}

std::vector<std::string> Hardness::BuildSequence(const Hardness& hardness) {
  std::vector<std::string> result;
  const int n = std::max(0, hardness.LevelsShouldGenerated);
  // Pointers into the map stay valid when further keys are inserted, and drawing through them
  // shrinks the shared pools themselves.
  std::vector<std::vector<std::string>*> breakPools;
  for (int key : hardness.BreakLevels) {
    auto it = Levels.find(key);
    if (it == Levels.end()) {
      PuzzleLog::Write("band " + std::to_string(hardness.HardnessLevel) + " takes breaks from band " +
                       std::to_string(key) + ", which does not exist");
      continue;
    }
    breakPools.push_back(&it->second);
  }
  // Half the places, rounded up, go to the band's own levels: 5 wanted gives 3 own levels and room
  // for 2 breaks.
  const int m = hardness.BreakLevels.empty() ? n : (n + 1) / 2;

  if (hardness.IsRandomGeneration) {
    if (breakPools.empty()) {
      PuzzleLog::Write("how break levels is emptyyy !!!!!!!!!!");
      return result;
    }
    // Stop once every break pool is dry rather than loop for ever.
    auto anyLeft = [&] {
      for (auto* pool : breakPools)
        if (!pool->empty()) return true;
      return false;
    };
    while (static_cast<int>(result.size()) < n && anyLeft()) {
      // A dry pool can be picked while another still has levels; its empty string is dropped and
      // the loop draws again.
      std::string level = GetRandomLevel(*breakPools[RandomIndex(breakPools.size())]);
      if (!level.empty()) result.push_back(std::move(level));
    }
    return result;
  }

  const auto& pool = Levels[hardness.HardnessLevel];
  const std::size_t own = std::min(pool.size(), static_cast<std::size_t>(m));
  result.assign(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(own));
  if (!breakPools.empty() && m >= 2) {
    const int breaks = m - m % 2;
    for (int i = 0; i < breaks; ++i) {
      std::string level = GetRandomLevel(*breakPools[static_cast<std::size_t>(i) % breakPools.size()]);
      // Break i lands at 2i + 1, after own level i: with 3 own levels and 2 breaks the order is
      // own, break, own, break, own. When own levels run short, the position is capped at the end.
      const std::size_t at = std::min(result.size(), static_cast<std::size_t>(2 * i + 1));
      result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), std::move(level));
    }
  }
  return result;
}

bool Hardness::WriteLevelsInFile(const Hardness& hardness) {
  std::ofstream out(outputPath, std::ios::binary | std::ios::app);
  if (!out) {
    PuzzleLog::Write("cannot open " + outputPath + " for appending");
    return false;
  }
  for (const auto& level : BuildSequence(hardness)) {
    if (level.empty()) continue;  // a dry break pool gives nothing to write
    out << level;
    // A level read from a CR LF file keeps its CR, which already ends its line; any other level gets
    // a line feed so that two levels never run together into one line.
    if (level.back() != '\r') out << '\n';
  }
  // Closing flushes the buffer, so a write error that surfaces only then is still caught by the
  // test below.
  out.close();
  if (!out) {
    PuzzleLog::Write("writing " + outputPath + " failed");
    return false;
  }
  return true;
}
