#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/soundgen/LoudnessMeter.h"
#include "tools/soundgen/SoundDesign.h"

namespace soundgen {

// assets/sounds/sounds.json: for every file its name, file, length and the game's effect or track it
// plays, with the measured loudness and peak. The game's scene data reads lengths from here.
class Manifest {
 public:
  struct Entry {
    const SoundDesign* design = nullptr;
    std::string file;  // name inside the sounds folder
    std::size_t frames = 0;
    LoudnessMeter::Report measured;  // of the decoded file
  };

  static std::string Text(const std::vector<Entry>& entries);
  static bool Write(const std::string& path, const std::vector<Entry>& entries, std::string& error);
};

}  // namespace soundgen
