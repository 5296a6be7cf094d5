#include "platform/DesktopNotifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "engine/Debug.h"

extern char** environ;

namespace {

struct ProgramRun {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;  // -1: did not exit normally
  std::string output;
  std::string error;  // why it could not be started
};

// Starts the program with the argument vector as it is, collects its standard output and waits for it,
// stopping it when it takes longer than the time-out.
ProgramRun RunProgram(const std::vector<std::string>& argv, int timeoutMs) {
  ProgramRun run;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    run.error = std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    run.error = rc == ENOENT ? "not found" : std::strerror(rc);
    return run;
  }
  run.started = true;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[512];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int ready = poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      run.timedOut = ready == 0;
      break;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program closed its output
    if (run.output.size() < 4096) run.output.append(buffer, size_t(n));
  }
  close(out[0]);

  if (run.timedOut) kill(pid, SIGKILL);  // our own child, by its id

  // The output is closed; the program may still linger, so waiting keeps to the same deadline.
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, run.timedOut ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return run;
    if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
      run.timedOut = true;
      kill(pid, SIGKILL);  // our own child, by its id
      continue;
    }
    if (done == 0) usleep(5000);
  }
  if (run.timedOut) return run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::string Describe(const std::string& program, const ProgramRun& run, int timeoutMs) {
  if (!run.started) return program + " could not be started (" + run.error + ")";
  if (run.timedOut) return program + " did not answer within " + std::to_string(timeoutMs) + " ms";
  return program + " failed (exit code " + std::to_string(run.exitCode) + ")";
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::string notifySend, std::string gdbus)
    : notifySend_(std::move(notifySend)), gdbus_(std::move(gdbus)) {}

std::vector<std::string> DesktopNotifier::ShowArguments(const Message& message) const {
  std::vector<std::string> argv{notifySend_, std::string("--app-name=") + kAppName, "--print-id"};
  argv.push_back(message.importance == NotificationImportance::Low ? "--urgency=low" : "--urgency=normal");
  if (message.replaces != 0) argv.push_back("--replace-id=" + std::to_string(message.replaces));
  if (!message.icon.empty()) argv.push_back("--icon=" + message.icon);
  if (!message.image.empty()) argv.push_back("--hint=string:image-path:" + message.image);
  // Everything after "--" is text, even a title that starts with a dash.
  argv.push_back("--");
  argv.push_back(Shorten(message.title, kMaxTitleBytes));
  argv.push_back(Shorten(message.body, kMaxBodyBytes));
  return argv;
}

std::string DesktopNotifier::Shorten(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  constexpr std::string_view kEllipsis = "\u2026";
  if (maxBytes < kEllipsis.size()) return std::string();
  size_t cut = maxBytes - kEllipsis.size();
  // Back to the first byte of the character the cut would split (continuation bytes are 10xxxxxx).
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + std::string(kEllipsis);
}

std::optional<uint32_t> DesktopNotifier::Show(const Message& message) const {
  const ProgramRun run = RunProgram(ShowArguments(message), timeoutMs_);
  if (!run.started || run.timedOut || run.exitCode != 0) {
    engine::Debug::LogWarning("desktop notification not shown: " + Describe(notifySend_, run, timeoutMs_));
    return std::nullopt;
  }
  // The desktop's identifier is the first number printed; 0 when the service did not say.
  size_t start = run.output.find_first_of("0123456789");
  uint32_t id = 0;
  if (start != std::string::npos)
    std::from_chars(run.output.data() + start, run.output.data() + run.output.size(), id);
  return id;
}

bool DesktopNotifier::Close(uint32_t desktopId) const {
  if (desktopId == 0) return true;  // nothing the desktop could name
  const ProgramRun run =
      RunProgram({gdbus_, "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
                  "/org/freedesktop/Notifications", "--method",
                  "org.freedesktop.Notifications.CloseNotification", "uint32 " + std::to_string(desktopId)},
                 timeoutMs_);
  if (!run.started || run.timedOut || run.exitCode != 0) {
    engine::Debug::LogWarning("desktop notification " + std::to_string(desktopId) +
                              " not closed: " + Describe(gdbus_, run, timeoutMs_));
    return false;
  }
  return true;
}
