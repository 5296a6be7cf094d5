#include "engine/Debug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "engine/Time.h"

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;  // the hint worker and SDK callbacks may log from other threads
  std::vector<LogLine> lines;
  bool echo = true;

  std::filesystem::path path;  // empty: no file
  std::uintmax_t maxBytes = Debug::kMaxLogFileBytes;
  int fd = -1;              // open while writing works; closed after a failure and opened again
  std::uintmax_t size = 0;  // of the file behind fd
  uint64_t lost = 0;        // lines not written since the last one that was
  bool midLine = false;     // the last failed write left part of a line in the file
  std::string failure;      // why the first lost line was lost
};

LogState& State() {
  static LogState state;
  return state;
}

// Keeps memory bounded in long automated runs; the file keeps everything.
constexpr size_t kMaxCaptured = 20000;

void Capture(LogState& s, LogLevel level, std::string text) {
  if (s.lines.size() >= kMaxCaptured) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxCaptured / 2);
  if (s.echo) std::fprintf(stderr, "[%s] %s\n", Debug::LevelName(level), text.c_str());
  s.lines.push_back({level, std::move(text), Time::frameCount});
}

std::string Formatted(LogLevel level, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 12);
  line += '[';
  line += Debug::LevelName(level);
  line += "] ";
  line += text;
  line += '\n';
  return line;
}

void CloseFile(LogState& s) {
  if (s.fd >= 0) close(s.fd);
  s.fd = -1;
}

bool OpenFile(LogState& s) {
  CloseFile(s);
  s.fd = open(s.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (s.fd < 0) return false;
  struct stat st {};
  s.size = fstat(s.fd, &st) == 0 ? std::uintmax_t(st.st_size) : 0;
  return true;
}

// Moves the full file to "<file>.1" and starts a new one. A file that cannot be moved is emptied
// instead: the cap is what keeps a flood from filling the disk.
std::string Rotate(LogState& s) {
  CloseFile(s);
  std::error_code ec;
  std::filesystem::rename(s.path, Debug::RotatedLogFile(s.path), ec);
  std::string note;
  if (ec) {
    note = Formatted(LogLevel::Warning, "the log could not be moved to " +
                                            Debug::RotatedLogFile(s.path).string() + " (" + ec.message() +
                                            "); it starts again empty");
    const int fd = open(s.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }
  OpenFile(s);
  return note;
}

// Writes all of `text`; false with errno set when the file took only part of it or nothing.
bool WriteAll(LogState& s, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(s.fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    s.size += std::uintmax_t(n);
    s.midLine = true;
    text.remove_prefix(size_t(n));
  }
  s.midLine = false;
  return true;
}

void WriteToFile(LogState& s, LogLevel level, std::string_view text) {
  if (s.path.empty()) return;
  // One line may take a quarter of the cap at most, so that the cap holds whatever is logged.
  const size_t longest = size_t(std::max<std::uintmax_t>(s.maxBytes / 4, 64));
  std::string cut;
  if (text.size() > longest) {
    size_t end = longest;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      --end;  // not inside a character
    cut = std::string(text.substr(0, end)) + " [" + std::to_string(text.size() - end) + " more bytes]";
    text = cut;
  }
  std::string out = Formatted(level, text);
  if (s.fd < 0 && !OpenFile(s)) {
    if (s.lost++ == 0) s.failure = std::strerror(errno);
    return;
  }
  if (s.lost > 0) {
    out = Formatted(LogLevel::Warning, std::to_string(s.lost) +
                                           " log line(s) before this one could not be written (" + s.failure +
                                           ")") +
          out;
    if (s.midLine) out = "\n" + out;
  }
  if (s.size > 0 && s.size + out.size() > s.maxBytes) out = Rotate(s) + out;
  if (s.fd >= 0 && WriteAll(s, out)) {
    s.lost = 0;
    return;
  }
  const int error = errno;
  // The next line opens the file again: a file system that was remounted or a disk that was freed
  // is found then.
  CloseFile(s);
  if (s.lost++ == 0) {
    s.failure = std::strerror(error);
    Capture(s, LogLevel::Warning,
            "the log file " + s.path.string() + " cannot be written (" + s.failure +
                "); each new line tries again, and the first one written says how many were lost");
  }
}

}  // namespace

const char* Debug::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Debug::Log(std::string_view text) {
  Write(LogLevel::Info, text);
}
void Debug::LogWarning(std::string_view text) {
  Write(LogLevel::Warning, text);
}
void Debug::LogError(std::string_view text) {
  Write(LogLevel::Error, text);
}

void Debug::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  Capture(s, level, std::string(text));
  WriteToFile(s, level, text);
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

std::filesystem::path Debug::RotatedLogFile(const std::filesystem::path& file) {
  std::filesystem::path rotated = file;
  rotated += ".1";
  return rotated;
}

bool Debug::SetLogFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    CloseFile(s);
    s.path = file;
    s.maxBytes = maxBytes;
    s.lost = 0;
    s.midLine = false;
    if (OpenFile(s)) {
      // A log left over at its cap by an earlier run starts this one in a new file.
      if (s.size > s.maxBytes) Rotate(s);
      return true;
    }
  }
  LogWarning("cannot open the log file " + file.string());
  return false;
}

void Debug::CloseLogFile() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  CloseFile(s);
  s.path.clear();
  s.lost = 0;
}

const std::vector<LogLine>& Debug::Captured() {
  return State().lines;
}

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
