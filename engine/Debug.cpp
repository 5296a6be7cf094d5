#include "engine/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "engine/Time.h"

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;  // the hint worker and SDK callbacks may log from other threads
  std::vector<LogLine> lines;
  bool echo = true;
  std::ofstream file;
};

LogState& State() {
  static LogState state;
  return state;
}

// Keeps memory bounded in long automated runs; the file keeps everything.
constexpr size_t kMaxCaptured = 20000;

}  // namespace

const char* Debug::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

void Debug::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.lines.size() >= kMaxCaptured) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxCaptured / 2);
  s.lines.push_back({level, std::string(text), Time::frameCount});
  if (s.echo) std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(text.size()), text.data());
  if (s.file.is_open()) {
    s.file << '[' << LevelName(level) << "] " << text << '\n';
    s.file.flush();
  }
}

void Debug::Misuse(std::string_view text) {
  Write(LogLevel::Error, text);
#ifndef NDEBUG
  std::fprintf(stderr, "engine misuse: %.*s\n", int(text.size()), text.data());
  std::fflush(stderr);
  std::abort();
#endif
}

void Debug::SetEcho(bool toStderr) {
  std::lock_guard lock(State().mutex);
  State().echo = toStderr;
}

bool Debug::SetLogFile(const std::filesystem::path& file) {
  {
    std::lock_guard lock(State().mutex);
    State().file.close();
    State().file.open(file, std::ios::app);
    if (State().file.is_open()) return true;
  }
  LogWarning("cannot open the log file " + file.string());
  return false;
}

void Debug::CloseLogFile() {
  std::lock_guard lock(State().mutex);
  State().file.close();
}

const std::vector<LogLine>& Debug::Captured() { return State().lines; }

bool Debug::Contains(std::string_view fragment) {
  std::lock_guard lock(State().mutex);
  for (const auto& l : State().lines)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

void Debug::ClearCaptured() {
  std::lock_guard lock(State().mutex);
  State().lines.clear();
}

}  // namespace engine
