#include "puzzle/PuzzleLog.h"

#include <cstdio>
#include <mutex>

namespace {

struct LogState {
  std::mutex mutex;
  PuzzleLog::Sink sink;
};

// Never destroyed, so that a solver's worker can still log while the program exits.
LogState& Shared() {
  static LogState& state = *new LogState;
  return state;
}

}  // namespace

PuzzleLog::Sink PuzzleLog::SetSink(Sink sink) {
  LogState& state = Shared();
  std::lock_guard lock(state.mutex);
  Sink previous = std::move(state.sink);
  state.sink = std::move(sink);
  return previous;
}

void PuzzleLog::Write(const std::string& line) {
  LogState& state = Shared();
  std::lock_guard lock(state.mutex);
  if (state.sink) {
    state.sink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}
