#pragma once

#include <string>

#include "tools/soundgen/Song.h"

namespace soundgen {

// Everything needed to make one asset file and describe it in the manifest.
struct SoundDesign {
  std::string name;  // file stem, e.g. "move"
  std::string kind;  // "effect" or "music"
  std::string role;  // the game's name for it: "Move", "IN_GAME_1", ...
  int index = 0;     // the role's number in the game's enumeration
  std::string title;
  std::string description;
  Song song;
  double targetLufs = -16.0;
  float quality = 0.4f;     // Vorbis quality
  double presenceDb = 0.0;  // treble lift at mastering
  // Music only.
  std::string key;
  double bpm = 0.0;
  int beatsPerBar = 4;
  int bars = 0;
};

}  // namespace soundgen
