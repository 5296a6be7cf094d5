#pragma once
// The player's profile folder: where the preference database and the log file live. By default the
// XDG data folder ($XDG_DATA_HOME/ballsort, else ~/.local/share/ballsort); `--profile DIR` picks another.
//
// One game process uses a profile at a time: it holds an exclusive lock on the profile's lock file
// (flock, so the kernel lets go of it when the process ends, however it ends) and writes its process
// id there, so a second copy can say which process has the profile.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class Profile {
 public:
  // The folder used when none is chosen.
  static std::filesystem::path DefaultFolder();

  // Chooses the folder and creates it. Returns false, with one log line, when nothing can be written
  // there; the folder is still remembered so the paths below can be reported.
  static bool SetFolder(const std::filesystem::path& folder);
  static const std::filesystem::path& Folder();  // DefaultFolder() until SetFolder is called
  static bool IsWritable();                      // as found by the last SetFolder

  static std::filesystem::path PreferencesFile();
  static std::filesystem::path LogFile();
  static std::filesystem::path LockFile();

  // Start-up in one call: chooses the folder, takes its lock, sends the log there and opens the
  // preferences in it (when the folder cannot be written, what can be read is read and changes wait
  // until they can be saved). True when the log and the preferences are stored on disk. When another
  // process holds the profile, nothing is opened (the preferences stay in memory) and InUse() is true.
  static bool Open(const std::filesystem::path& folder);

  // Takes the folder's lock, or keeps it when this process holds it already. False when another
  // process holds it. A folder where no lock file can be made (nothing can be written there) is not
  // locked, and that is not an error: nothing is saved there either until it can be.
  static bool Lock(const std::filesystem::path& folder);
  static void Unlock();
  static bool InUse();                // the last Open or Lock found the profile held by another process
  static long OtherProcess();         // that process' id (0 when its lock file does not say)
  static std::string InUseMessage();  // "the profile DIR is in use by another copy of the game (process N)"

  // The log's cap: past it the log moves to "<log>.1", replacing the older one (see Debug).
  static constexpr std::uintmax_t kMaxLogBytes = 2u << 20;
};

}  // namespace engine
