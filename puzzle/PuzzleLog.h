#pragma once

// Where the puzzle library writes its diagnostic lines ("hard limit", rejected boards, malformed level
// lines). The puzzle cannot include the engine, so the game points the sink at the engine log once at
// start-up:
//   PuzzleLog::SetSink([](const std::string& line) { engine::Debug::Log(line); });
// The default sink writes the line to stderr. Lines may come from the solver's worker thread; the sink
// is called under a lock, one line at a time.
#include <functional>
#include <string>

class PuzzleLog {
 public:
  using Sink = std::function<void(const std::string& line)>;

  PuzzleLog() = delete;

  // Replaces the sink; an empty function restores the stderr default. Returns the previous sink so a
  // test can put it back.
  static Sink SetSink(Sink sink);
  static void Write(const std::string& line);
};
