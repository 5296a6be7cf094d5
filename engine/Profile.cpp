#include "engine/Profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/StateDump.h"

namespace engine {
namespace {

struct ProfileState {
  std::filesystem::path folder;
  bool chosen = false;
  bool writable = false;
  int lockFd = -1;
  std::filesystem::path lockedFolder;
  bool locked = false;  // lockFd holds the lock of lockedFolder
  bool inUse = false;
  long otherProcess = 0;
};

ProfileState& State() {
  static ProfileState state;
  return state;
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // Services and some sandboxes start without HOME; the password database still knows it.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? size_t(size) : 16384u, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return {};
}

// Creating and removing a file is the only test that tells the truth for every user, root included,
// and for read-only mounts.
bool CanWrite(const std::filesystem::path& folder, std::string& reason) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    reason = ec.message();
    return false;
  }
  if (!std::filesystem::is_directory(folder, ec)) {
    reason = "it is not a folder";
    return false;
  }
  const std::filesystem::path probe = folder / (".write-test-" + std::to_string(getpid()));
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!(out << "ok") || !out.flush()) {
      reason = "files cannot be created in it";
      std::filesystem::remove(probe, ec);
      return false;
    }
  }
  std::filesystem::remove(probe, ec);
  return true;
}

long ReadPid(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 && end != text ? pid : 0;
}

nlohmann::json DumpSection() {
  const ProfileState& s = State();
  nlohmann::json prefs = {{"file", PlayerPrefs::File().string()},
                          {"persistent", PlayerPrefs::IsPersistent()},
                          {"pendingWrites", PlayerPrefs::PendingWrites()},
                          {"writeProblem", PlayerPrefs::WriteProblem()},
                          {"setAsideThisRun", PlayerPrefs::SetAsideThisRun()}};
  return {{"folder", s.folder.string()},
          {"writable", s.writable},
          {"locked", s.locked},
          {"inUse", s.inUse},
          {"otherProcess", s.otherProcess},
          {"preferences", std::move(prefs)}};
}

}  // namespace

std::filesystem::path Profile::DefaultFolder() {
  // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "ballsort";
  const std::filesystem::path home = HomeFolder();
  if (!home.empty()) return home / ".local" / "share" / "ballsort";
  std::error_code ec;
  return std::filesystem::current_path(ec) / ".ballsort";
}

namespace {

// Chooses the folder and creates it; false with the reason when nothing can be written there.
bool ChooseFolder(const std::filesystem::path& folder, std::string& reason) {
  ProfileState& s = State();
  std::error_code ec;
  std::filesystem::path chosen = folder.empty() ? Profile::DefaultFolder() : folder;
  const std::filesystem::path absolute = std::filesystem::absolute(chosen, ec);
  s.folder = (ec ? chosen : absolute).lexically_normal();
  s.chosen = true;
  s.writable = CanWrite(s.folder, reason);
  return s.writable;
}

void LogUnwritable(const std::string& reason) {
  Debug::LogError("profile: cannot write to the profile folder " + State().folder.string() + " (" + reason +
                  "); what it holds is read, and changes are saved once it can be written");
}

}  // namespace

bool Profile::SetFolder(const std::filesystem::path& folder) {
  std::string reason;
  if (ChooseFolder(folder, reason)) return true;
  LogUnwritable(reason);
  return false;
}

const std::filesystem::path& Profile::Folder() {
  ProfileState& s = State();
  if (!s.chosen && s.folder.empty()) s.folder = DefaultFolder();
  return s.folder;
}

bool Profile::IsWritable() {
  return State().writable;
}

std::filesystem::path Profile::PreferencesFile() {
  return Folder() / "preferences.db";
}

std::filesystem::path Profile::LogFile() {
  return Folder() / "ballsort.log";
}

std::filesystem::path Profile::LockFile() {
  return Folder() / "ballsort.lock";
}

bool Profile::Lock(const std::filesystem::path& folder) {
  ProfileState& s = State();
  s.inUse = false;
  s.otherProcess = 0;
  if (s.locked && s.lockedFolder == folder) return true;
  Unlock();
  const std::filesystem::path file = folder / "ballsort.lock";
  bool canWrite = true;
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    // A read-only folder can still hold a lock file from earlier runs; a lock needs no write access.
    canWrite = false;
    fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return true;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      s.inUse = true;
      s.otherProcess = ReadPid(fd);
    }
    close(fd);
    return !s.inUse;
  }
  if (canWrite) {
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
      // The lock is what matters; the process id only makes the message of a second copy better.
    }
  }
  s.lockFd = fd;
  s.lockedFolder = folder;
  s.locked = true;
  return true;
}

void Profile::Unlock() {
  ProfileState& s = State();
  if (s.lockFd >= 0) close(s.lockFd);  // closing the only descriptor lets go of the lock
  s.lockFd = -1;
  s.locked = false;
  s.lockedFolder.clear();
}

bool Profile::InUse() {
  return State().inUse;
}

long Profile::OtherProcess() {
  return State().otherProcess;
}

std::string Profile::InUseMessage() {
  const ProfileState& s = State();
  return "the profile " + s.folder.string() + " is in use by another copy of the game" +
         (s.otherProcess > 0 ? " (process " + std::to_string(s.otherProcess) + ")" : std::string());
}

bool Profile::Open(const std::filesystem::path& folder) {
  std::string reason;
  const bool writable = ChooseFolder(folder, reason);
  StateDump::Register("profile", [] { return DumpSection(); });
  if (!Lock(Folder())) {
    PlayerPrefs::OpenInMemory();
    return false;
  }
  bool logged = false;
  if (writable) logged = Debug::SetLogFile(LogFile(), kMaxLogBytes);
  const bool stored = PlayerPrefs::Open(PreferencesFile());
  // The preferences say for themselves why they cannot be saved; the folder speaks only when they can.
  if (!writable && stored) LogUnwritable(reason);
  return writable && logged && stored;
}

}  // namespace engine
