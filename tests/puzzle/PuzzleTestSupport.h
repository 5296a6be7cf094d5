#pragma once

// Small helpers shared by the puzzle tests: packing tubes and capturing the puzzle log.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "puzzle/HexHelper.h"
#include "puzzle/PuzzleLog.h"
#include "puzzle/State.h"

namespace puzzletest {

// A packed tube from its balls, bottom first.
inline int32_t Pack(std::initializer_list<int32_t> bottomFirst) {
  int32_t t = 0;
  for (int32_t c : bottomFirst) t = HexHelper::PushDigit(t, c);
  return t;
}

inline StatePtr First(std::vector<int32_t> tubes, std::vector<int32_t> sizes) {
  return std::make_shared<const State>(std::move(tubes), std::move(sizes));
}

inline StatePtr First(std::vector<int32_t> tubes, int32_t capacity) {
  std::vector<int32_t> sizes(tubes.size(), capacity);
  return First(std::move(tubes), std::move(sizes));
}

inline StatePtr Child(const StatePtr& parent, int32_t from, int32_t to) {
  return std::make_shared<const State>(parent, Move(from, to));
}

// Collects the puzzle log for the lifetime of the object.
class LogCapture {
 public:
  LogCapture() {
    previous_ = PuzzleLog::SetSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~LogCapture() { PuzzleLog::SetSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(const std::string& line) const {
    for (const auto& l : lines) {
      if (l == line) return true;
    }
    return false;
  }

  std::vector<std::string> lines;

 private:
  PuzzleLog::Sink previous_;
};

}  // namespace puzzletest
