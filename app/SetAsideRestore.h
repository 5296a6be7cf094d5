#pragma once
// `ballsort --restore-set-aside --profile DIR [--config FILE]`: puts the profile's set-aside entries back
// where they pass their check with the key material of the settings file (or the built-in one), while
// the game is not running on that profile. Prints what it did; exit 0 when it is stored, 1 when the
// profile is in use or cannot be written.
#include "app/CommandLine.h"

class SetAsideRestore {
 public:
  static int Run(const CommandLine& options);
};
