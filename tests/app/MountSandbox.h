#pragma once
// Runs the built program in a mount namespace of its own, where the test may mount over folders first
// (a read-only bind of the profile, a small tmpfs that is full). The mounts go away with the namespace,
// whatever happens to the test. Needs root (CI and this machine run as root); Available() says.
#include <functional>
#include <string>
#include <vector>

#include "tests/app/ProgramRunner.h"

class MountSandbox {
 public:
  static bool Available();
  // `prepare` runs in the new namespace before the program (false: the program is not run and the
  // result's exitCode is -1); `after` runs there once the program has ended.
  static ProgramResult Run(const std::function<bool()>& prepare, const std::vector<std::string>& args,
                           const std::function<void()>& after = {});
  // Helpers for `prepare`.
  static bool BindReadOnly(const std::string& folder);
  static bool MountTmpfs(const std::string& folder, const std::string& size);
  static void FillDisk(const std::string& folder);  // writes a file until the disk is full
};
