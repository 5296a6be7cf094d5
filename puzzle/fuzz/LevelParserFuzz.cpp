// Feeds arbitrary resource texts through the level-line split and the level parser, and checks what
// every parsed level promises the rest of the game: every tube has a capacity, and balls are values
// a BallColor can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "puzzle/Level.h"
#include "puzzle/PuzzleLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    PuzzleLog::SetSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto check = [](const Level& level) {
    for (const auto& tube : level.stackBalls) {
      if (tube.stackLimit <= 0) std::abort();
      for (BallColor ball : tube.ballsMap) {
        const int v = static_cast<int>(ball);
        if (v < 0 || v > 13) std::abort();
      }
    }
  };
  for (const std::string& line : Level::SplitLevelLines(text)) {
    if (line.empty() || (line[0] != '[' && (line.size() < 2 || line[1] != '['))) std::abort();
    check(Level(line));
  }
  // The parser must also take any text handed to it directly.
  check(Level(text));
  return 0;
}
