/*
 * Runs the restore as a short command of its own, without engine or window. It goes from finding
 * the database through loading the settings and opening the profile to restoring, closing and
 * reporting. Each step that fails ends the run with its own message or exit code before the next
 * one starts.
 */
#include "app/SetAsideRestore.h"

#include <filesystem>
#include <iostream>

#include "engine/PlayerPrefs.h"
#include "engine/Profile.h"
#include "platform/PlatformConfig.h"
#include "progress/PlayerPrefsG.h"

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using engine::Profile;

int SetAsideRestore::Run(const CommandLine& options) {
  const fs::path folder = options.profile.empty() ? Profile::DefaultFolder() : fs::path(options.profile);
  std::error_code ec;
  // No database means nothing to restore, which counts as success and leaves the profile unopened.
  if (!fs::is_regular_file(folder / "preferences.db", ec)) {
    std::cout << "ballsort: nothing is set aside in " << folder.string() << std::endl;
    return 0;
  }
  // Comes before the restore because the settings hold the key material the entries are checked
  // with.
  if (!options.config.empty() && !PlatformConfig::Load(options.config)) return 2;
  Profile::Open(folder);
  if (Profile::InUse()) {
    std::cerr << "ballsort: " << Profile::InUseMessage() << "; close it and try again" << std::endl;
    return 1;
  }
  if (!PlayerPrefs::IsPersistent()) {
    std::cerr << "ballsort: cannot restore: " << PlayerPrefs::File().string() << " cannot be written ("
              << PlayerPrefs::WriteProblem() << ")" << std::endl;
    PlayerPrefs::Close();
    return 1;
  }
  const PlayerPrefsG::RestoreReport report = PlayerPrefsG::RestoreSetAside();
  // Closing is what tells whether the changes were stored, so the counts are printed after it and
  // a failure here reports no success.
  if (!PlayerPrefs::Close()) {
    std::cerr << "ballsort: the restored entries could not be saved to " << PlayerPrefs::File().string()
              << std::endl;
    return 1;
  }
  std::cout << "ballsort: " << report.restored << " set-aside entr" << (report.restored == 1 ? "y" : "ies")
            << " put back";
  if (report.replaced > 0)
    std::cout << " (" << report.replaced << " of them in place of other values, which were set aside)";
  std::cout << "; " << report.keptAside << " set-aside row(s) stay"
            << (report.keptAside > 0 ? ": they do not pass their check with this key material" : "")
            << std::endl;
  return 0;
}
