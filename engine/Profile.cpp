#include "engine/Profile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"

namespace engine {
namespace {

struct ProfileState {
  std::filesystem::path folder;
  bool chosen = false;
  bool writable = false;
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

bool Profile::SetFolder(const std::filesystem::path& folder) {
  ProfileState& s = State();
  std::error_code ec;
  std::filesystem::path chosen = folder.empty() ? DefaultFolder() : folder;
  const std::filesystem::path absolute = std::filesystem::absolute(chosen, ec);
  s.folder = (ec ? chosen : absolute).lexically_normal();
  s.chosen = true;
  std::string reason;
  s.writable = CanWrite(s.folder, reason);
  if (!s.writable)
    Debug::LogError("profile: cannot write to the profile folder " + s.folder.string() + " (" + reason +
                    "); nothing will be saved this run");
  return s.writable;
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

bool Profile::Open(const std::filesystem::path& folder) {
  if (!SetFolder(folder)) {
    PlayerPrefs::OpenInMemory();
    return false;
  }
  const bool logged = Debug::SetLogFile(LogFile(), kMaxLogBytes);
  const bool stored = PlayerPrefs::Open(PreferencesFile());
  return logged && stored;
}

}  // namespace engine
