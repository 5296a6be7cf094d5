#pragma once
// The engine log: plain lines at three levels, echoed to standard error, appended to a file in the
// profile folder once one is set, and captured in memory so tests can read what was said.
//
// The file is kept under a size cap: a line that would take it past the cap first moves it to
// "<file>.1" (replacing the one before), so the log holds the newest lines in at most two files of the
// cap each. A line that cannot be written (a full disk) is counted, and the next line tries again; once
// one gets through, a line says how many were lost.
#include <cstdint>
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
  // SetLogFile is false (and a warning) if the file cannot be opened; lines then try it again.
  static void SetEcho(bool toStderr);
  static bool SetLogFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxLogFileBytes);
  static void CloseLogFile();
  // Where the file moves when it reaches its cap.
  static std::filesystem::path RotatedLogFile(const std::filesystem::path& file);
  static constexpr std::uintmax_t kMaxLogFileBytes = 2u << 20;

  static const std::vector<LogLine>& Captured();
  static bool Contains(std::string_view fragment);  // any captured line holds the fragment
  static void ClearCaptured();
  static const char* LevelName(LogLevel level);
};

}  // namespace engine
