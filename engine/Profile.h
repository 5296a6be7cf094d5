#pragma once
// The player's profile folder: where the preference database and the log file live. By default the
// XDG data folder ($XDG_DATA_HOME/ballsort, else ~/.local/share/ballsort); `--profile DIR` picks another.
#include <cstdint>
#include <filesystem>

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

  // Start-up in one call: chooses the folder, sends the log there and opens the preferences in it
  // (in memory when the folder cannot be written). True when both are stored on disk.
  static bool Open(const std::filesystem::path& folder);

  // The log's cap: past it the log moves to "<log>.1", replacing the older one (see Debug).
  static constexpr std::uintmax_t kMaxLogBytes = 2u << 20;
};

}  // namespace engine
