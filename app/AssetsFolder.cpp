/*
 * Turns the program's path and two configured folders into an ordered list of places, and picks
 * the first one that holds the manifest.
 */
#include "app/AssetsFolder.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

AssetsFolder::AssetsFolder(fs::path dataFromProgram, fs::path installedData)
    : dataFromProgram_(std::move(dataFromProgram)), installedData_(std::move(installedData)) {}

std::vector<fs::path> AssetsFolder::Candidates(const fs::path& program) const {
  const fs::path dir = program.parent_path();
  std::vector<fs::path> out{(dir / "assets").lexically_normal()};
  // Normalised as text, without touching the disk: /opt/game/bin with ../share/ballsort gives
  // /opt/game/share/ballsort.
  if (!dataFromProgram_.empty()) out.push_back((dir / dataFromProgram_).lexically_normal());
  if (!installedData_.empty()) {
    const fs::path installed = installedData_.lexically_normal();
    // A program in /usr/bin can reach /usr/share/ballsort by both routes; it is then listed once.
    if (std::find(out.begin(), out.end(), installed) == out.end()) out.push_back(installed);
  }
  return out;
}

std::optional<fs::path> AssetsFolder::Find(const fs::path& program) const {
  for (const fs::path& candidate : Candidates(program))
    if (Holds(candidate)) return candidate;
  return std::nullopt;
}

bool AssetsFolder::Holds(const fs::path& dir) {
  std::error_code ec;
  // With the error code, a folder that cannot be examined counts as not holding the assets instead
  // of throwing.
  return fs::is_regular_file(dir / "art" / "manifest.json", ec);
}

fs::path AssetsFolder::ProgramPath(const std::string& argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  fs::path given = fs::absolute(argv0, ec);
  return ec ? fs::path(argv0) : given;
}
