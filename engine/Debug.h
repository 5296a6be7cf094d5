#pragma once
// The engine log: plain lines at three levels, echoed to standard error, appended to a file in the
// profile folder once one is set, and captured in memory so tests can read what was said.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
  int frame;  // Time::frameCount when the line was written
};

class Debug {
 public:
  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  static void Write(LogLevel level, std::string_view text);
  // Game code used the engine in a way it must not (destroying a transform, awaiting a routine the
  // engine does not run, ...). Always an error line; in debug builds the program then stops with the
  // text on standard error, so the fault shows where it happens. Release builds go on and the engine
  // ignores the call.
  static void Misuse(std::string_view text);

  // Where lines go besides memory. Echo is on by default; tests turn it off.
  static void SetEcho(bool toStderr);
  static bool SetLogFile(const std::filesystem::path& file);  // false (and a warning) if it cannot be opened
  static void CloseLogFile();

  static const std::vector<LogLine>& Captured();
  static bool Contains(std::string_view fragment);  // any captured line holds the fragment
  static void ClearCaptured();
  static const char* LevelName(LogLevel level);
};

}  // namespace engine
