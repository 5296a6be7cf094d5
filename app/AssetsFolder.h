#pragma once
// Where the game finds its assets when the command line names none, so it runs from any folder:
//   1. <folder of the program>/assets: the build tree (the build links the source tree's assets
//      there) or a game unpacked into one folder;
//   2. the data folder of the install beside the program (<prefix>/bin/../share/ballsort), so an
//      install moved to another prefix still finds its own assets;
//   3. the data folder of the prefix the program was built for (/usr/share/ballsort, ...).
// The first that holds the art manifest wins; a folder without it (the player's profile, which is
// also under share/ballsort in ~/.local) is passed over.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class AssetsFolder {
 public:
  // `dataFromProgram` is the data folder relative to the program's folder ("../share/ballsort"),
  // `installedData` the data folder of the configured prefix; either may be empty.
  AssetsFolder(std::filesystem::path dataFromProgram, std::filesystem::path installedData);

  // The places looked in, in order, for a program at `program`.
  std::vector<std::filesystem::path> Candidates(const std::filesystem::path& program) const;
  std::optional<std::filesystem::path> Find(const std::filesystem::path& program) const;

  // Whether a folder holds the game's assets.
  static bool Holds(const std::filesystem::path& dir);
  // The running program's own file (from /proc/self/exe; `argv0` made absolute when that fails).
  static std::filesystem::path ProgramPath(const std::string& argv0);

 private:
  std::filesystem::path dataFromProgram_;
  std::filesystem::path installedData_;
};
